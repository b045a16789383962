// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the interface: Russian as written, English from the translation built
// into the program; the choice kept in the settings file for the window, the environment's
// language for the command line.
#include "app/languagegroup.h"
#include "app/main.h"
#include "core/settings/interfacelanguage.h"
#include "core/settings/profile.h"
#include "core/startup.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

// Checks the interface language at three levels: the settings value in a TProfile held in memory,
// the texts of real windows looked up by object name, and the messages of the command line program
// run as a child process. The installed language outlives the window it was installed for, so
// cleanup() puts Russian back after every test and data row; the tests that install nothing count
// on that. A window takes its texts from the language in force when it is built, so the tests
// install first and build the window afterwards.
Q_DECLARE_METATYPE(TInterfaceLanguage)

namespace {

// Tests for the Unicode block U+0400 to U+04FF. One such letter is enough, and an empty text gives
// false.
bool HasCyrillic(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04ff; });
}

// Every text the window shows on any page, with where it is: captions, titles, tooltips, the
// items of lists and the tables' headers.
QStringList ShownTexts(QWidget &window) {
    QStringList texts;
    // The "name: text" form is relied on by the callers: they strike out exceptions by the whole
    // entry, such as "ComboLanguage: English", and cut the name off at the first ": ". Empty texts
    // are dropped here, so the branches below need not check.
    const auto add = [&texts](const QObject &where, const QString &text) {
        if (!text.isEmpty())
            texts << where.objectName() + QStringLiteral(": ") + text;
    };
    // The search is recursive and takes hidden widgets too, so pages that are not the current one
    // are read without switching to them.
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        add(*widget, widget->toolTip());
        add(*widget, widget->windowTitle());
        // The casts are separate tests, not a chain: a widget gives its tooltip and title as well
        // as the text of its own kind.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            add(*widget, button->text());
        if (auto *label = qobject_cast<QLabel *>(widget))
            add(*widget, label->text());
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            add(*widget, group->title());
        if (auto *pages = qobject_cast<QTabWidget *>(widget))
            for (int page = 0; page < pages->count(); ++page)
                add(*widget, pages->tabText(page));
        // Reads all items, not just the selected one, since the others show up once the list is
        // opened.
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            for (int item = 0; item < combo->count(); ++item)
                add(*widget, combo->itemText(item));
        // A view may have no model yet, hence the second condition. Only the column headers are
        // read, not the cells. A table's QHeaderView is itself an item view on the same model, so
        // a header can be listed twice; the callers use removeAll() and are not disturbed by that.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model())
            for (int column = 0; column < view->model()->columnCount(); ++column)
                add(*widget, view->model()->headerData(column, Qt::Horizontal).toString());
    }
    return texts;
}

QString ComboText(const TTestWindow &w) {
    return w.Find<QComboBox>(QStringLiteral("ComboLanguage"))->currentText();
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no row sees a settings
    // file left by another.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() {
        // Done here and not at the end of a test, because a failed QVERIFY returns from the test
        // at once while cleanup() still runs.
        InstallInterfaceLanguage(TInterfaceLanguage::Russian);
        // Without this the next init() would build its new directory object before the old one is
        // destroyed, as the right side of the assignment is evaluated first.
        m_dir.reset();
    }

    void settingsFileKeepsTheLanguage_data();
    void settingsFileKeepsTheLanguage();
    void windowKeepsTheChosenLanguage();
    void windowSpeaksEnglishAndRussianAgain();
    void englishWindowShowsNoRussian();
    void russianWindowShowsNoEnglish();
    void commandLineSpeaksTheEnvironmentsLanguage_data();
    void commandLineSpeaksTheEnvironmentsLanguage();

private:
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestLanguage::settingsFileKeepsTheLanguage_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<TInterfaceLanguage>("language");
    QTest::addColumn<QString>("written"); // the value of the key; empty: the file unchanged
    QTest::addColumn<TInterfaceLanguage>("readBack");

    const QByteArray other = "[Path]\r\nDirIn=/music\r\n";
    // Choosing the default where the key is absent must not add it: the empty third column selects
    // the comparison of whole files.
    QTest::newRow("never set, the default kept")
        << other << TInterfaceLanguage::Russian << QString() << TInterfaceLanguage::Russian;
    QTest::newRow("English chosen") << other << TInterfaceLanguage::English << QStringLiteral("en")
                                    << TInterfaceLanguage::English;
    QTest::newRow("as the system") << other << TInterfaceLanguage::System
                                   << QStringLiteral("system") << TInterfaceLanguage::System;
    // Here the key exists, so Russian is written out as "ru"; the file is not left as it was and
    // the key is not removed.
    QTest::newRow("back to Russian: said, once it was set")
        << QByteArray("[Interface]\r\nLanguage=en\r\n") << TInterfaceLanguage::Russian
        << QStringLiteral("ru") << TInterfaceLanguage::Russian;
    // The key is present, though with a value that names no language, so writing Russian replaces
    // it with "ru".
    QTest::newRow("an unknown language reads as Russian")
        << QByteArray("[Interface]\r\nLanguage=klingon\r\n") << TInterfaceLanguage::Russian
        << QStringLiteral("ru") << TInterfaceLanguage::Russian;
}

void TestLanguage::settingsFileKeepsTheLanguage() {
    QFETCH(QByteArray, before);
    QFETCH(TInterfaceLanguage, language);
    QFETCH(QString, written);
    QFETCH(TInterfaceLanguage, readBack);

    TProfile profile = TProfile::FromBytes(before);
    WriteInterfaceLanguage(profile, language);
    const QByteArray bytes = profile.ToBytes();
    // Compared with the earlier content after the same parse and write, so that only a change made
    // by WriteInterfaceLanguage() counts, not one made by ToBytes().
    if (written.isEmpty())
        QCOMPARE(bytes, TProfile::FromBytes(before).ToBytes());
    else
        QCOMPARE(TProfile::FromBytes(bytes).ReadString(QStringLiteral("Interface"),
                                                       QStringLiteral("Language"), QString()),
                 written);
    // Parsed again from the bytes, so the value has to survive the file form and not just the
    // profile in memory.
    QCOMPARE(ReadInterfaceLanguage(TProfile::FromBytes(bytes)), readBack);
}

void TestLanguage::windowKeepsTheChosenLanguage() {
    const QString file = m_dir->FilePath(QStringLiteral("data.ini"));
    {
        TTestWindow w;
        QCOMPARE(ComboText(w), QStringLiteral("Русский"));
    }
    // A window that was never told a language says none in its file.
    QFile first(file);
    // The file must exist even though nothing was changed in the window; otherwise the next check
    // would pass on an empty read.
    QVERIFY(first.open(QIODevice::ReadOnly));
    QVERIFY(!first.readAll().contains("[Interface]"));
    first.close();
    {
        TTestWindow w;
        w.Find<QComboBox>(QStringLiteral("ComboLanguage"))->setCurrentIndex(1);
        // "Восстановить умолчания" is about the lists: the language stays.
        w.dialogs->ConfirmAnswers.enqueue(true);
        // The answer is queued before the click because click() runs the connected handler before
        // it returns.
        w.Find<QPushButton>(QStringLiteral("ButResetDefault"))->click();
        QCOMPARE(ComboText(w), QStringLiteral("English"));
    }
    // Read after the block has destroyed the window, and from the file itself; the window built
    // next then shows that the choice is also taken up at the start.
    QCOMPARE(ReadInterfaceLanguage(TProfile::FromFile(file)), TInterfaceLanguage::English);
    TTestWindow w;
    QCOMPARE(ComboText(w), QStringLiteral("English"));
}

void TestLanguage::windowSpeaksEnglishAndRussianAgain() {
    QVERIFY(InstallInterfaceLanguage(TInterfaceLanguage::English));
    {
        TTestWindow w;
        QCOMPARE(w.Find<QPushButton>(QStringLiteral("ButList"))->text(),
                 QStringLiteral("Full list"));
        QCOMPARE(w.Find<QPushButton>(QStringLiteral("ButCopy"))->text(), QStringLiteral("Write!"));
        auto *pages = w.Find<QTabWidget>(QStringLiteral("PC"));
        QStringList titles;
        // All titles are gathered so that the check does not depend on the order of the pages, and
        // a failure prints them.
        for (int page = 0; page < pages->count(); ++page)
            titles << pages->tabText(page);
        QVERIFY2(titles.contains(QStringLiteral("Settings")), qPrintable(titles.join(u',')));
        QCOMPARE(w.Find<QWidget>(QStringLiteral("GroupBoxLanguage"))->property("title").toString(),
                 QStringLiteral("Interface language"));
        // A message: the first start's source folder is not there.
        w.Find<QPushButton>(QStringLiteral("ButList"))->click();
        // The click starts work that may still be going on; the questions are complete only when
        // the window is idle again.
        QVERIFY(w.WaitIdle());
        // The exact count also guards constFirst() below, which needs a list that is not empty.
        QCOMPARE(w.dialogs->Questions().size(), 1);
        QVERIFY2(w.dialogs->Questions().constFirst().contains(QStringLiteral("does not exist")),
                 qPrintable(w.dialogs->Questions().constFirst()));
    }
    QVERIFY(InstallInterfaceLanguage(TInterfaceLanguage::Russian));
    TTestWindow w;
    QCOMPARE(w.Find<QPushButton>(QStringLiteral("ButList"))->text(),
             QStringLiteral("Общий список"));
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QVERIFY(w.dialogs->Questions().constFirst().contains(QStringLiteral("не существует")));
}

void TestLanguage::englishWindowShowsNoRussian() {
    QVERIFY(InstallInterfaceLanguage(TInterfaceLanguage::English));
    TTestWindow w;
    w->show();
    QStringList russian;
    for (const QString &text : ShownTexts(*w.form))
        if (HasCyrillic(text))
            russian << text;
    // A language is named in its own words.
    russian.removeAll(QStringLiteral("ComboLanguage: Русский"));
    QVERIFY2(russian.isEmpty(), qPrintable(russian.join(u'\n')));
}

void TestLanguage::russianWindowShowsNoEnglish() {
    TTestWindow w;
    w->show();
    QStringList english;
    for (const QString &text : ShownTexts(*w.form)) {
        // Takes all that follows the first ": ", so "ComboLanguage: English" gives "English". The
        // object names are in Latin letters and would otherwise make every entry look English.
        const QString shown = text.section(QStringLiteral(": "), 1);
        // A text counts as English only if it has a Latin letter and no Cyrillic one: a caption
        // that mixes "MP3" with Russian words passes, and so does a bare number.
        if (!HasCyrillic(shown) && std::any_of(shown.cbegin(), shown.cend(), [](QChar c) {
                return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
            }))
            english << text;
    }
    // The names of formats and a language named in its own words are the same in any language.
    for (const QString &name :
         {QStringLiteral("ComboConvertFormat: Opus"),
          QStringLiteral("ComboConvertFormat: MP3 (LAME)"),
          QStringLiteral("ComboConvertFormat: AAC"), QStringLiteral("ComboLanguage: English")})
        english.removeAll(name);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

void TestLanguage::commandLineSpeaksTheEnvironmentsLanguage_data() {
    QTest::addColumn<QStringList>("variables"); // NAME=VALUE; the others are unset
    QTest::addColumn<bool>("english");
    QTest::newRow("no locale") << QStringList() << false;
    QTest::newRow("C") << QStringList{QStringLiteral("LANG=C.UTF-8")} << false;
    QTest::newRow("Russian") << QStringList{QStringLiteral("LANG=ru_RU.UTF-8")} << false;
    QTest::newRow("English") << QStringList{QStringLiteral("LANG=en_US.UTF-8")} << true;
    // Only Russian and the absence of a real locale give Russian messages; any other language
    // falls to English.
    QTest::newRow("another language: English")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << true;
    // Together with the next row this fixes the usual order: LC_ALL, then LC_MESSAGES, then LANG.
    // The two variables disagree in both rows, so the wrong order would give the other language.
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{QStringLiteral("LANG=ru_RU.UTF-8"), QStringLiteral("LC_MESSAGES=en_GB")}
        << true;
    QTest::newRow("LC_ALL before all")
        << QStringList{QStringLiteral("LC_MESSAGES=en_GB"), QStringLiteral("LC_ALL=ru_RU.UTF-8")}
        << false;
}

void TestLanguage::commandLineSpeaksTheEnvironmentsLanguage() {
    QFETCH(QStringList, variables);
    QFETCH(bool, english);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is kept for the child, but these would let the locale of the
    // machine running the test decide the result.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    // Split at the first "=": "LANG=ru_RU.UTF-8" gives the name "LANG" and the value
    // "ru_RU.UTF-8", and a further "=" would stay in the value.
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    // Keeps the state the program may write inside the temporary directory, away from the user's
    // own.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->FilePath(QStringLiteral("state")));

    QProcess cli;
    cli.setWorkingDirectory(m_dir->Path());
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(VEDALIR_CLI_PATH),
              {QStringLiteral("--source"), m_dir->FilePath(QStringLiteral("missing"))});
    // Also false if the program could not be started, so the exit code is read only from a run
    // that ended.
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 2);
    // The message must come as UTF-8 even in the rows with no locale or with one that names no
    // character set.
    const QString error = QString::fromUtf8(cli.readAllStandardError());
    const QString expected = english ? QStringLiteral("the source folder does not exist")
                                     : QStringLiteral("исходная папка не существует");
    QVERIFY2(error.contains(expected), qPrintable(error));
}

// The windows need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
