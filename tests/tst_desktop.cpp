// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a desktop application: Qt's texts in Russian, the options that choose the
// settings file, the window fitted onto the screen, folders dropped onto the folder fields
// and the icon.
#include "app/appicon.h"
#include "app/folderdrop.h"
#include "app/inputs.h"
#include "app/screenfit.h"
#include "core/startup.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <QUrl>

namespace {

// Writes the bytes unchanged: without QIODevice::Text the CRLF line ends of the settings texts
// stay as given on every platform. A failed check leaves only this helper; the calling test runs
// on, though it is already marked as failed.
void WriteText(const QString &path, const QByteArray &text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

// A file that cannot be opened reads as empty, so a test that looks for a text in it fails there.
QByteArray ReadText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes left, top, width, height in QRect's order, while the section itself lists Height before
// Width.
QByteArray FormSizeSection(int left, int top, int width, int height) {
    return "[FormSize]\r\nLeft=" + QByteArray::number(left) + "\r\nTop=" + QByteArray::number(top) +
           "\r\nHeight=" + QByteArray::number(height) + "\r\nWidth=" + QByteArray::number(width) +
           "\r\nWindowsState=wsNormal\r\n";
}

QRect AvailableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Sends a drag of the data over the field and drops it there; true when the field took it.
bool DropOnto(QLineEdit *edit, const QMimeData &data) {
    // The centre is in the field's own coordinates, as drag and drop events expect.
    const QPoint at = edit->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    // A refused enter ends the drag, because Qt sends no drop to a widget that did not accept the
    // enter.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);
    return drop.isAccepted();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data-driven
// one, so no settings file or folder is carried over from one case to the next.
class TestDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    // Runs after the test function has returned, so windows local to a test are destroyed before
    // the folder object.
    void cleanup() { m_dir.reset(); }

    void qtTextsInRussian();
    void settingsOptions_data();
    void settingsOptions();
    void windowKeepsTheGivenSettingsFile();
    void fitFrameOnScreens_data();
    void fitFrameOnScreens();
    void storedGeometryFitsTheScreen();
    void loadedPositionOffEveryScreenComesBack();
    void folderDroppedOntoFolderFields();
    void otherDropsLeaveTheFieldsAlone();
    void iconInEverySize();

private:
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestDesktop::qtTextsInRussian() {
    // The texts come from Qt's own catalogue, not from the program, so the test is skipped where
    // that catalogue is not installed.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ru.qm")))
        QSKIP("Qt's Russian translations (qt6-translations-l10n) are not installed");
    QVERIFY(InstallInterfaceLanguage(TInterfaceLanguage::Russian));

    // A question as the window asks it.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Ведалир"), QStringLiteral("Вопрос?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Button texts may carry a mnemonic marker, which depends on the platform: "&Да" has to
    // compare equal to "Да".
    const auto shown = [&box](QMessageBox::StandardButton button) {
        return box.button(button)->text().remove(u'&');
    };
    QCOMPARE(shown(QMessageBox::Yes), QStringLiteral("Да"));
    QCOMPARE(shown(QMessageBox::No), QStringLiteral("Нет"));
    QCOMPARE(shown(QMessageBox::Cancel), QStringLiteral("Отмена"));

    // Translators belong to the application object and would outlive this test, leaving Russian
    // texts to the tests after it. removeTranslator only takes them out of use; it does not delete
    // them.
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>())
        QCoreApplication::removeTranslator(translator);
}

void TestDesktop::settingsOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file"); // "~" stands for the configuration folder, "." for cwd
    QTest::addColumn<bool>("error");

    QTest::newRow("none: the front end's own rule") << QStringList() << QString() << false;
    QTest::newRow("relative file")
        << QStringList{QStringLiteral("--settings"), QStringLiteral("a/b.ini")}
        << QStringLiteral("./a/b.ini") << false;
    // The path is expected cleaned as well as absolute: "/x/../y/c.ini" becomes "/y/c.ini".
    QTest::newRow("absolute file") << QStringList{QStringLiteral("--settings=/x/../y/c.ini")}
                                   << QStringLiteral("/y/c.ini") << false;
    QTest::newRow("user settings")
        << QStringList{QStringLiteral("--user-settings")}
        << QStringLiteral("~/io.github.vedalir.Vedalir/data.ini") << false;
    // The two options exclude each other: the result is an error text and no path, whatever file
    // was named.
    QTest::newRow("both") << QStringList{QStringLiteral("--user-settings"),
                                         QStringLiteral("--settings"), QStringLiteral("d.ini")}
                          << QString() << true;
    QTest::newRow("empty file") << QStringList{QStringLiteral("--settings=")} << QString() << true;
}

void TestDesktop::settingsOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(bool, error);
    const QString config = m_dir->FilePath(QStringLiteral("config"));
    // Points the user's configuration folder into the temporary one, so the expected path is known
    // and the real settings stay out of the test.
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());

    QCommandLineParser parser;
    AddSettingsOptions(parser);
    // parse() reports a bad option through its result, where process() would end the test program.
    // It takes the first list entry as the program name and skips it.
    QVERIFY(parser.parse(QStringList{QStringLiteral("vedalir")} + arguments));
    QString problem;
    const QString chosen = SettingsFileFromOptions(parser, problem);
    // Comes before the comparisons, since a failing one returns from the function at once and
    // would leave the variable set for later rows.
    qunsetenv("XDG_CONFIG_HOME");

    QCOMPARE(!problem.isEmpty(), error);
    // Expands the row's placeholder: "~/x.ini" becomes config + "/x.ini" and "./a/b.ini" the
    // current folder + "/a/b.ini". An absolute or empty path is compared as it stands.
    if (file.startsWith(u'~'))
        file = config + file.mid(1);
    else if (file.startsWith(u'.'))
        file = QDir::currentPath() + file.mid(1);
    QCOMPARE(chosen, file);
}

void TestDesktop::windowKeepsTheGivenSettingsFile() {
    const QString settings = m_dir->FilePath(QStringLiteral("conf/mine.ini"));
    QVERIFY(MakeDir(m_dir->FilePath(QStringLiteral("conf"))));
    WriteText(settings, "[Path]\r\nDirIn=/music\r\n");
    {
        TForm1 form(settings);
        form.SetDialogs(std::make_unique<TScriptedDialogs>());
        QCOMPARE(form.SettingsFilePath(), settings);
        QCOMPARE(form.State().SourceDir, QStringLiteral("/music"));
        // The default folders still come from the current folder.
        QCOMPARE(form.State().TargetDir, QDir::currentPath() + QStringLiteral("/Out"));
        // setText() emits textChanged but neither textEdited nor editingFinished, so the new value
        // has to reach the settings without those two signals.
        form.findChild<QLineEdit *>(QStringLiteral("NeedSize"))->setText(QStringLiteral("700"));
    }
    // Read only after the block has destroyed the window: the test calls no save itself, so 700
    // must be in the file by then.
    QVERIFY(ReadText(settings).contains("NeedSize=700"));
    // With a file given, the default data.ini must not appear beside it.
    QVERIFY(!QFile::exists(m_dir->FilePath(QStringLiteral("data.ini"))));
}

void TestDesktop::fitFrameOnScreens_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("fitted");
    // Two screens side by side, the left one the fallback.
    QTest::newRow("fits: kept") << QRect(100, 50, 700, 500) << QRect(100, 50, 700, 500);
    QTest::newRow("on the second screen: kept")
        << QRect(1400, 100, 600, 400) << QRect(1400, 100, 600, 400);
    // The frame covers more of the right screen (1920 x 980) than of the left (1080 x 700), yet
    // the left one, which holds its top left corner, is expected.
    QTest::newRow("too large: shrunk into its screen")
        << QRect(200, 100, 3000, 2000) << QRect(0, 0, 1280, 800);
    // Only the width exceeds the screen: it shrinks from 1500 to 1280 and the left edge moves to
    // 0. From top 100 the height of 500 ends at 600, within 800, so both stay.
    QTest::newRow("too wide only: the height and top stay")
        << QRect(200, 100, 1500, 500) << QRect(0, 100, 1280, 500);
    // Centred on 1280 x 800: (1280 - 728) / 2 = 276 and (800 - 485) / 2 = 157, rounded down.
    QTest::newRow("off every screen: centred on the fallback")
        << QRect(5000, 5000, 728, 485) << QRect(276, 157, 728, 485);
    // The size is cut to 1280 x 800 first, which leaves nothing to centre and gives 0,0.
    QTest::newRow("off every screen and too large")
        << QRect(-4000, 300, 1456, 970) << QRect(0, 0, 1280, 800);
    // The lowest 50 pixels still overlap the left screen, but the top edge at -600 is out of
    // reach, so the frame counts as lost and is centred: (800 - 650) / 2 = 75.
    QTest::newRow("title bar above the screens")
        << QRect(100, -600, 728, 650) << QRect(276, 75, 728, 650);
    // Only 80 x 100 pixels lie on the left screen and the bottom edge runs past both screens, yet
    // the frame is not moved: fitting does not pull a reachable window fully into view.
    QTest::newRow("a corner on the screen is enough to hold")
        << QRect(1200, 700, 728, 485) << QRect(1200, 700, 728, 485);
}

void TestDesktop::fitFrameOnScreens() {
    QFETCH(QRect, frame);
    QFETCH(QRect, fitted);
    const QRect left(0, 0, 1280, 800);
    // Starts at x = 1280, directly after the left screen's last column 1279, so there is no gap
    // between the two.
    const QRect right(1280, 0, 1920, 1080);
    QCOMPARE(FitFrameOnScreens(frame, {left, right}, left), fitted);
}

void TestDesktop::storedGeometryFitsTheScreen() {
    // A window stored larger than the screen, at a place where no screen is.
    const QRect area = AvailableArea();
    // Must be written before the window is built, which takes its geometry from this file. For an
    // area of 1920 x 1080 at 0,0 it asks for 5760 x 2160 at 4919,3079, as QRect's right() and
    // bottom() are 1919 and 1079.
    WriteText(m_dir->FilePath(QStringLiteral("data.ini")),
              FormSizeSection(area.right() + 3000, area.bottom() + 2000, area.width() * 3,
                              area.height() * 2));
    TTestWindow w;
    QVERIFY(w->width() <= area.width());
    QVERIFY(w->height() <= area.height());
    w->show();
    // The window system adds the frame when the window is shown, so frameGeometry() includes title
    // bar and borders only from here on.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QVERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(w->frameGeometry().x())
                                                               .arg(w->frameGeometry().y())
                                                               .arg(w->frameGeometry().width())
                                                               .arg(w->frameGeometry().height())));
}

void TestDesktop::loadedPositionOffEveryScreenComesBack() {
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const QSize size = w->size();
    const QRect area = AvailableArea();

    // A file saved with a monitor since removed: the position lies off every screen.
    const QString other = m_dir->FilePath(QStringLiteral("other.ini"));
    // The size is the window's present one, so only the position is wrong and the size has to come
    // through unchanged.
    WriteText(other, FormSizeSection(-5000, area.bottom() + 900, size.width(), size.height()));
    w->LoadSettings(other);
    QCOMPARE(w->size(), size);
    QVERIFY(area.contains(w->frameGeometry()));

    // A position on the screen stays as the file says.
    WriteText(other, FormSizeSection(area.left() + 10, area.top() + 20, 700, 500));
    w->LoadSettings(other);
    // pos() includes the window frame while size() does not, so the stored Left and Top mean the
    // frame's corner and Width and Height the inner area.
    QCOMPARE(w->pos(), QPoint(area.left() + 10, area.top() + 20));
    QCOMPARE(w->size(), QSize(700, 500));
}

void TestDesktop::folderDroppedOntoFolderFields() {
    const QString source = m_dir->FilePath(QStringLiteral("music"));
    const QString target =
        m_dir->FilePath(QStringLiteral("player/a folder with a long name in it"));
    QVERIFY(MakeFile(source + QStringLiteral("/song.mp3"), 10));
    QVERIFY(MakeDir(target));
    TTestWindow w;
    auto *in = w.Find<QLineEdit>(QStringLiteral("LDirIn"));
    auto *out = w.Find<QLineEdit>(QStringLiteral("LDirOut"));

    QMimeData data;
    // The URL ends in a slash, as some file managers send it; the stored folder is expected
    // without it.
    data.setUrls({QUrl::fromLocalFile(source + u'/')});
    QVERIFY(DropOnto(in, data));
    QCOMPARE(w->State().SourceDir, source);
    // The field shows a shortened path, so the full one is checked in the state and not in the
    // text.
    QCOMPARE(in->text(), ShortenPath(source));

    data.setUrls({QUrl::fromLocalFile(target)});
    QVERIFY(DropOnto(out, data));
    QCOMPARE(w->State().TargetDir, target);
    QCOMPARE(out->text(), ShortenPath(target));
    // The second drop must change its own field's folder only.
    QCOMPARE(w->State().SourceDir, source);
}

void TestDesktop::otherDropsLeaveTheFieldsAlone() {
    const QString file = m_dir->FilePath(QStringLiteral("song.mp3"));
    QVERIFY(MakeFile(file, 10));
    TTestWindow w;
    auto *in = w.Find<QLineEdit>(QStringLiteral("LDirIn"));
    const QString before = w->State().SourceDir;
    const QString shown = in->text();

    QMimeData aFile;
    aFile.setUrls({QUrl::fromLocalFile(file)});
    QMimeData missing;
    // Nothing creates this path, so it is a local URL with no folder behind it.
    missing.setUrls({QUrl::fromLocalFile(m_dir->FilePath(QStringLiteral("gone")))});
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/music/"))});
    for (const QMimeData *data : {&aFile, &missing, &remote}) {
        QVERIFY(!DropOnto(in, *data));
        // Checked after each refused drop, so that a change made while refusing is caught as well.
        QCOMPARE(w->State().SourceDir, before);
        QCOMPARE(in->text(), shown);
    }
    // Without data the result is an empty string, the same as for no folder.
    QCOMPARE(DroppedFolder(nullptr), QString());
}

void TestDesktop::iconInEverySize() {
    const QIcon icon = ApplicationIcon();
    QVERIFY(!icon.isNull());
    // QIcon may return a smaller pixmap than asked for when it has no image that large, so equal
    // sizes show that the icon really reaches 256.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
}

// Creates the application object that the widgets need, then runs the test slots in the order of
// their declaration.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
