// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "app/showmyprogress.h"
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "core/writing/deviceflush.h"
#include "core/writing/writer.h"
#include "tests/cancelduringprogress.h"
#include "tests/support/closingwords.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"
#include "tests/support/testfiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace {

// The size the copy lists of these tests give each file: 0,01 MB. The files themselves are
// smaller; the bar goes by the sizes the list holds.
constexpr qint64 ListedBytes = 10'000;

// A copy list of these files in this order; no file gives a cleared list.
TFileList CopyListOf(const QStringList &paths) {
    return paths.isEmpty() ? TFileList() : MakeFileList(paths, ListedBytes);
}

// Takes the addresses the desktop is asked to open.
class TUrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// A flush that ends only when the test lets it, with the outcome the test chose.
class TFlushGate {
public:
    TFlushGate() {
        TDeviceFlush::SetSyncForTests([shared = m_shared](const QString &folder) -> TResult<void> {
            std::unique_lock lock(shared->Mutex);
            shared->Opened.wait(lock, [&] { return shared->Open; });
            if (shared->Error != 0)
                return TIoError::FromErrno(folder, shared->Error);
            return {};
        });
    }
    ~TFlushGate() {
        Open(0);
        TDeviceFlush::SetSyncForTests({});
    }
    TFlushGate(const TFlushGate &) = delete;
    TFlushGate &operator=(const TFlushGate &) = delete;

    // Lets every flush end, failing with error unless it is 0.
    void Open(int error) {
        const std::lock_guard lock(m_shared->Mutex);
        if (!m_shared->Open)
            m_shared->Error = error;
        m_shared->Open = true;
        m_shared->Opened.notify_all();
    }

private:
    struct TShared {
        std::mutex Mutex;
        std::condition_variable Opened;
        bool Open = false;
        int Error = 0;
    };
    std::shared_ptr<TShared> m_shared = std::make_shared<TShared>();
};

struct TProgressCall {
    QString action;
    QString text;
    qint32 max;
    qint32 position;
};

} // namespace

class TestWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void numberingWidths_data();
    void numberingWidths();
    void namesWithoutNumbers();
    void neverOverwrites();
    void emptyCopyList();
    void failuresAreReported();
    void sourceRemovedBetweenDrawAndCopy();
    void targetDiskRunsFull();
    void destinationMissing_data();
    void destinationMissing();
    void destinationThatCannotBeMade();
    void closingBoxOpensTheFolder();
    void cancelOrder();
    void cancelThroughTheWindow_data();
    void cancelThroughTheWindow();
    void largeFileCancelledWithinHalfASecond();
    void largeFileMovesTheBar();
    void flushShownBeforeDone();
    void cancelledFlush_data();
    void cancelledFlush();

    void playlistBytes_data();
    void playlistBytes();
    void playlistDialogCancelled();
    void playlistThatCannotBeWritten();
    void playlistOnAFullDiskKeepsTheEarlierFile();

private:
    QString Source(const QString &name) const {
        return m_dir->FilePath(QStringLiteral("src/") + name);
    }
    QString Target(const QString &name = {}) const {
        return m_dir->FilePath(QStringLiteral("out/") + name);
    }
    // Source files with distinct contents.
    QStringList MakeSources(int count, const QString &pattern = QStringLiteral("f%1.mp3")) const;
    void Prepare(const TFileList &copyList, bool numbered, bool playlist = false);
    void Prepare(const QStringList &paths, bool numbered, bool playlist = false) {
        Prepare(CopyListOf(paths), numbered, playlist);
    }
    // Clicks "Записать!" and waits until the window shows how the run ended; false when it
    // has not ended in time.
    [[nodiscard]] bool ClickWrite() {
        m_window->Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
        return m_window->WaitIdle();
    }
    TScriptedDialogs &Dialogs() const { return *m_window->dialogs; }

    std::unique_ptr<TTempCurrentDir> m_dir;
    std::unique_ptr<TTestWindow> m_window;
};

void TestWriter::init() {
    m_dir = std::make_unique<TTempCurrentDir>();
    QVERIFY(MakeDir(Target()));
    m_window = std::make_unique<TTestWindow>();
    (*m_window)->State().TargetDir = m_dir->FilePath(QStringLiteral("out"));
}

void TestWriter::cleanup() {
    m_window.reset();
    m_dir.reset();
}

QStringList TestWriter::MakeSources(int count, const QString &pattern) const {
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        paths << Source(pattern.arg(i));
        WriteAll(paths.constLast(), QByteArray("file ") + QByteArray::number(i));
    }
    return paths;
}

void TestWriter::Prepare(const TFileList &copyList, bool numbered, bool playlist) {
    (*m_window)->CopyGridModel().SetList(copyList);
    m_window->Find<QCheckBox>(QStringLiteral("CheckName"))->setChecked(numbered);
    m_window->Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(playlist);
    m_window->Find<QAbstractButton>(QStringLiteral("ButCopy"))->setEnabled(true);
}

void TestWriter::numberingWidths_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("1 file") << 1 << "1 f1.mp3"
                            << "1 f1.mp3";
    QTest::newRow("8 files") << 8 << "1 f1.mp3"
                             << "8 f8.mp3";
    QTest::newRow("9 files, numbered from 01") << 9 << "01 f1.mp3"
                                               << "09 f9.mp3";
    QTest::newRow("10 files") << 10 << "01 f1.mp3"
                              << "10 f10.mp3";
    QTest::newRow("99 files, numbered from 001") << 99 << "001 f1.mp3"
                                                 << "099 f99.mp3";
    QTest::newRow("100 files") << 100 << "001 f1.mp3"
                               << "100 f100.mp3";
}

void TestWriter::numberingWidths() {
    QFETCH(int, files);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const QStringList sources = MakeSources(files);
    Prepare(sources, true);
    QVERIFY(ClickWrite());

    QCOMPARE(CountsOf(Dialogs().Messages()), QStringList{AllCopied(files)});
    const QStringList copies = EntriesOf(Target());
    QCOMPARE(copies.size(), files);
    QVERIFY(copies.contains(first));
    QVERIFY(copies.contains(last));
    QCOMPARE(ReadAll(Target(last)), ReadAll(sources.constLast()));
    for (const QString &copy : copies)
        QCOMPARE(copy.indexOf(u' '), first.indexOf(u' ')); // one width for the whole run
    QVERIFY((*m_window)->isEnabled());
}

void TestWriter::namesWithoutNumbers() {
    // A destination with a trailing separator gives a doubled one, which the system reads
    // as one.
    (*m_window)->State().TargetDir = Target();
    Prepare(MakeSources(2, QStringLiteral("Песня %1.mp3")), false);
    QVERIFY(ClickWrite());
    QCOMPARE(CountsOf(Dialogs().Messages()), QStringList{AllCopied(2)});
    QCOMPARE(EntriesOf(Target()),
             (QStringList{QStringLiteral("Песня 1.mp3"), QStringLiteral("Песня 2.mp3")}));
}

void TestWriter::neverOverwrites() {
    QVERIFY(WriteAll(Source(QStringLiteral("a/song.mp3")), "first song"));
    QVERIFY(WriteAll(Source(QStringLiteral("b/song.mp3")), "second song"));
    QVERIFY(WriteAll(Source(QStringLiteral("c/mine.mp3")), "listed"));
    QVERIFY(WriteAll(Target(QStringLiteral("mine.mp3")), "the user's own"));
    Prepare({Source(QStringLiteral("a/song.mp3")), Source(QStringLiteral("b/song.mp3")),
             Source(QStringLiteral("c/mine.mp3"))},
            false);

    // Two listed files of one name: only the first is copied. A file already there stays.
    QVERIFY(ClickWrite());
    QCOMPARE(CountsOf(Dialogs().Messages()),
             QStringList{QStringLiteral("Готово\n\nСкопировано файлов: 1\n"
                                        "Пропущено (файл с таким именем уже есть): 2")});
    QCOMPARE(ReadAll(Target(QStringLiteral("song.mp3"))), QByteArray("first song"));
    QCOMPARE(ReadAll(Target(QStringLiteral("mine.mp3"))), QByteArray("the user's own"));

    // The same list once more copies nothing new.
    Dialogs().History.clear();
    QVERIFY(ClickWrite());
    QCOMPARE(CountsOf(Dialogs().Messages()),
             QStringList{QStringLiteral("Готово\n\nСкопировано файлов: 0\n"
                                        "Пропущено (файл с таким именем уже есть): 3")});
    QCOMPARE(EntriesOf(Target()),
             (QStringList{QStringLiteral("mine.mp3"), QStringLiteral("song.mp3")}));
}

void TestWriter::emptyCopyList() {
    // The cleared list's empty row stands for no file: nothing is copied and nothing failed.
    Prepare(QStringList(), true);
    QVERIFY(ClickWrite());
    QCOMPARE(CountsOf(Dialogs().Messages()), QStringList{AllCopied(0)});
    QVERIFY(EntriesOf(Target()).isEmpty());

    // A file added to the cleared list takes the place of its empty row, which stood for no
    // file: the copy is numbered as the list's first.
    TTestWindow &w = *m_window;
    const QString source = MakeSources(1).constFirst();
    w->FileGridModel().SetList(CopyListOf({source}));
    w->ClearCopyList();
    Dialogs().History.clear();
    w->ButFilePlusClick();
    QCOMPARE(Dialogs().Messages(), QStringList{QStringLiteral("Добавлен файл ") + source});
    Dialogs().History.clear();
    // "Записать!" as a draw that took no file leaves it.
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->setEnabled(true);
    QVERIFY(ClickWrite());
    QCOMPARE(CountsOf(Dialogs().Messages()), QStringList{AllCopied(1)});
    QCOMPARE(EntriesOf(Target()), QStringList{QStringLiteral("1 f1.mp3")});
}

void TestWriter::failuresAreReported() {
    QStringList paths = MakeSources(1);
    QVERIFY(WriteAll(Target(QStringLiteral("taken.mp3")), "the user's own"));
    QVERIFY(WriteAll(Source(QStringLiteral("taken.mp3")), "listed"));
    paths << Source(QStringLiteral("taken.mp3"));
    for (int i = 1; i <= 12; ++i)
        paths << Source(QStringLiteral("missing%1.mp3").arg(i));
    Prepare(paths, false);
    QVERIFY(ClickWrite());

    QStringList expected{QStringLiteral("Готово"), QString(),
                         QStringLiteral("Скопировано файлов: 1"),
                         QStringLiteral("Пропущено (файл с таким именем уже есть): 1"),
                         QStringLiteral("Не скопировано из-за ошибок: 12")};
    for (int i = 1; i <= MaxFailureLines; ++i)
        expected << Source(QStringLiteral("missing%1.mp3").arg(i)) + QStringLiteral(": ") +
                        qt_error_string(ENOENT);
    expected << QStringLiteral("…");
    QCOMPARE(CountsOf(Dialogs().Messages()), QStringList{expected.join(u'\n')});
}

void TestWriter::sourceRemovedBetweenDrawAndCopy() {
    TTestWindow &w = *m_window;
    const QStringList sources = MakeSources(3);
    w->FileGridModel().SetList(CopyListOf(sources));
    w.Find<QAbstractButton>(QStringLiteral("ButTrelik"))->setEnabled(true);
    w.Find<QAbstractButton>(QStringLiteral("ButTrelik"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w->CopyGridModel().FileCount(), 3);

    QVERIFY(QFile::remove(sources[1]));
    w.Find<QCheckBox>(QStringLiteral("CheckName"))->setChecked(false);
    QVERIFY(ClickWrite());

    QCOMPARE(CountsOf(Dialogs().Messages()),
             QStringList{QStringLiteral("Готово\n\nСкопировано файлов: 2\n"
                                        "Не скопировано из-за ошибок: 1\n") +
                         sources[1] + QStringLiteral(": ") + qt_error_string(ENOENT)});
    QCOMPARE(EntriesOf(Target()),
             (QStringList{QStringLiteral("f1.mp3"), QStringLiteral("f3.mp3")}));
}

void TestWriter::targetDiskRunsFull() {
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    (*m_window)->State().TargetDir = disk.Path();
    QVERIFY(WriteAll(Source(QStringLiteral("small1.mp3")), QByteArray(300'000, 'a')));
    QVERIFY(WriteAll(Source(QStringLiteral("big.mp3")), QByteArray(2'000'000, 'b')));
    QVERIFY(WriteAll(Source(QStringLiteral("small2.mp3")), QByteArray(300'000, 'c')));
    Prepare({Source(QStringLiteral("small1.mp3")), Source(QStringLiteral("big.mp3")),
             Source(QStringLiteral("small2.mp3"))},
            true);
    QVERIFY(ClickWrite());

    // The copy that did not fit is reported and leaves nothing behind; the room it took is
    // free again for the next file.
    QCOMPARE(CountsOf(Dialogs().Messages()),
             QStringList{QStringLiteral("Готово\n\nСкопировано файлов: 2\n"
                                        "Не скопировано из-за ошибок: 1\n") +
                         Source(QStringLiteral("big.mp3")) + QStringLiteral(": ") +
                         qt_error_string(ENOSPC)});
    QCOMPARE(EntriesOf(disk.Path()),
             (QStringList{QStringLiteral("1 small1.mp3"), QStringLiteral("3 small2.mp3")}));
    QCOMPARE(ReadAll(disk.FilePath(QStringLiteral("3 small2.mp3"))), QByteArray(300'000, 'c'));
}

void TestWriter::destinationMissing_data() {
    QTest::addColumn<bool>("playlist");
    QTest::addColumn<bool>("make");
    QTest::newRow("copy mode, made") << false << true;
    QTest::newRow("copy mode, refused") << false << false;
    QTest::newRow("playlist mode, made") << true << true;
    QTest::newRow("playlist mode, refused") << true << false;
}

// A destination that is not there is offered: Yes makes it with its missing parents and the
// run goes on; No refuses the run as before.
void TestWriter::destinationMissing() {
    QFETCH(bool, playlist);
    QFETCH(bool, make);
    const QString target = m_dir->FilePath(QStringLiteral("nowhere/Новая папка"));
    const QString list = m_dir->FilePath(QStringLiteral("list.m3u"));
    (*m_window)->State().TargetDir = target;
    Dialogs().ConfirmAnswers.enqueue(make);
    Dialogs().SaveAnswers.enqueue(list);
    Prepare(MakeSources(1), true, playlist);
    QVERIFY(ClickWrite());

    QCOMPARE(Dialogs().Questions(), QStringList{QStringLiteral("Конечная папка «") + target +
                                                QStringLiteral("» не существует. Создать её?")});
    if (!make) {
        QCOMPARE(Dialogs().Messages(),
                 QStringList{QStringLiteral(
                     "Указана неверная конечная папка! Копирование не будет произведено!")});
        QCOMPARE(Dialogs().History.size(), 2); // no save dialog either
        QVERIFY(!QFileInfo::exists(list));
        QVERIFY(!QFileInfo::exists(m_dir->FilePath(QStringLiteral("nowhere"))));
        return;
    }
    QVERIFY(QFileInfo(target).isDir());
    if (playlist) {
        QCOMPARE(ReadAll(list),
                 (Source(QStringLiteral("f1.mp3")) + QStringLiteral("\r\n")).toUtf8());
        QVERIFY(EntriesOf(target).isEmpty());
    } else {
        QCOMPARE(EntriesOf(target), QStringList{QStringLiteral("1 f1.mp3")});
        QCOMPARE(CountsOf(Dialogs().Messages()), QStringList{AllCopied(1)});
    }
}

// A destination that cannot be made is reported with the system's reason; a file in the
// destination's place is not offered at all.
void TestWriter::destinationThatCannotBeMade() {
    const QString file = m_dir->FilePath(QStringLiteral("a file"));
    QVERIFY(WriteAll(file, "not a folder"));
    (*m_window)->State().TargetDir = file + QStringLiteral("/out");
    Dialogs().ConfirmAnswers.enqueue(true);
    Prepare(MakeSources(1), true);
    QVERIFY(ClickWrite());
    QCOMPARE(Dialogs().Questions().size(), 1);
    QCOMPARE(Dialogs().Messages(),
             QStringList{QStringLiteral("Не удалось создать конечную папку «") + file +
                         QStringLiteral("/out»: ") + qt_error_string(ENOTDIR)});
    QCOMPARE(ReadAll(file), QByteArray("not a folder"));

    Dialogs().History.clear();
    (*m_window)->State().TargetDir = file;
    QVERIFY(ClickWrite());
    QVERIFY(Dialogs().Questions().isEmpty());
    QCOMPARE(Dialogs().Messages(),
             QStringList{QStringLiteral(
                 "Указана неверная конечная папка! Копирование не будет произведено!")});
}

// The copy's closing box offers to open the destination in the file manager.
void TestWriter::closingBoxOpensTheFolder() {
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const auto unset =
        qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    Prepare(MakeSources(2), true);
    Dialogs().ActionAnswers << false << true;
    QVERIFY(ClickWrite());
    QCOMPARE(Dialogs().LastActionText, QStringLiteral("Открыть папку"));
    QVERIFY(recorder.opened.isEmpty()); // OK closes the box, nothing more
    QVERIFY(ClickWrite());
    QCOMPARE(recorder.opened,
             QList<QUrl>{QUrl::fromLocalFile(m_dir->FilePath(QStringLiteral("out")))});
}

void TestWriter::cancelOrder() {
    const QStringList sources = MakeSources(3);
    const TFileList copyList = CopyListOf(sources);
    QList<TProgressCall> calls;
    // The second "start" comes before row 2 in both modes: before copying it, or after
    // writing its line.
    const auto cancelAtRow2 = [&calls](const QString &action, const QString &text, qint32 min,
                                       qint32 max, qint32 position) {
        Q_UNUSED(min);
        calls.append({action, text, max, position});
        return !(action == QStringLiteral("start") && calls.size() == 2);
    };

    // Copying asks before each row: the cancel at row 2 leaves rows 2 and 3 alone, and no
    // "stop" follows. The bar stands for the bytes: one file of three equal ones is done.
    const TCopyRunResult result = CopyListedFiles(copyList, Target(), true, cancelAtRow2);
    QVERIFY(result.Cancelled);
    QCOMPARE(EntriesOf(Target()), QStringList{QStringLiteral("1 f1.mp3")});
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].action, QStringLiteral("start"));
    QCOMPARE(calls[1].text, QStringLiteral("запись выбранных файлов в конечную папку."));
    QCOMPARE(calls[1].max, CopyGaugeMax);
    QCOMPARE(calls[1].position, CopyGaugeMax / 3);

    // The playlist writes a row before asking: the cancel at row 2 keeps lines 1 and 2.
    calls.clear();
    const QString list = m_dir->FilePath(QStringLiteral("list.m3u"));
    WritePlaylist(copyList, list, cancelAtRow2);
    QCOMPARE(ReadAll(list),
             (sources[0] + QStringLiteral("\r\n") + sources[1] + QStringLiteral("\r\n")).toUtf8());
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].text, QStringLiteral("создание плейлиста Winamp."));
    QCOMPARE(calls[1].max, 4);
}

void TestWriter::cancelThroughTheWindow_data() {
    QTest::addColumn<bool>("playlist");
    QTest::addColumn<QStringList>("written");
    // The cancel comes at the first step with half the bar done. Copying steps before each
    // row, so the step of row 4 stops the run with rows 1 to 3 copied; the playlist steps
    // after each row, so row 4 is written before the step that stops it.
    QTest::newRow("copy mode") << false
                               << QStringList{QStringLiteral("1 f1.mp3"),
                                              QStringLiteral("2 f2.mp3"),
                                              QStringLiteral("3 f3.mp3")};
    QTest::newRow("playlist mode")
        << true
        << QStringList{QStringLiteral("f1.mp3"), QStringLiteral("f2.mp3"), QStringLiteral("f3.mp3"),
                       QStringLiteral("f4.mp3")};
}

void TestWriter::cancelThroughTheWindow() {
    QFETCH(bool, playlist);
    QFETCH(QStringList, written);
    TTestWindow &w = *m_window;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    const QString list = m_dir->FilePath(QStringLiteral("list.m3u"));
    Dialogs().SaveAnswers.enqueue(list);
    Prepare(MakeSources(6), true, playlist);

    TCancelDuringProgress cancel(
        w, [](const TJobProgress &p) { return p.Total > 0 && 2 * p.Done >= p.Total; });
    QVERIFY(ClickWrite());
    QVERIFY(cancel.Clicked());

    if (playlist) {
        QString lines;
        for (const QString &name : written)
            lines += Source(name) + QStringLiteral("\r\n");
        QCOMPARE(ReadAll(list), lines.toUtf8());
        QVERIFY(EntriesOf(Target()).isEmpty());
        QCOMPARE(w->SaveDialog.Filter, QStringLiteral("*.ini|*.ini"));
    } else {
        QCOMPARE(EntriesOf(Target()), written);
    }
    QCOMPARE(Dialogs().Questions().size(), 1);
    if (playlist) {
        // A cancelled playlist says nothing: the lines written are all it did.
        QVERIFY(Dialogs().Messages().isEmpty());
    } else {
        // A cancelled copy tells what it copied.
        QCOMPARE(Dialogs().Messages().size(), 1);
        QVERIFY2(Dialogs().Messages()[0].startsWith(
                     QStringLiteral("Запись отменена.\n\nСкопировано файлов: 3 (%1 МБ)")
                         .arg(FormatMB(3 * ListedBytes / 1e6))),
                 qPrintable(Dialogs().Messages()[0]));
    }
    QVERIFY(w->ProgressWindow().isHidden());
    QVERIFY(w->isEnabled());
}

// A large source file, made sparse so that it is quick to make; its copy is not.
QString MakeLargeSource(const QString &path, qint64 size) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return {};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size) ? path : QString();
}

constexpr qint64 LargeFileSize = 512LL * 1000 * 1000;

void TestWriter::largeFileCancelledWithinHalfASecond() {
    TTestWindow &w = *m_window;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    const QString source = MakeLargeSource(Source(QStringLiteral("film.mkv")), LargeFileSize);
    QVERIFY(!source.isEmpty());
    Prepare(MakeFileList({{source, LargeFileSize}}), false);

    // The cancel comes once part of the file is copied.
    QElapsedTimer sinceCancel;
    TCancelDuringProgress cancel(w, [&sinceCancel](const TJobProgress &p) {
        if (p.Done == 0)
            return false;
        sinceCancel.start();
        return true;
    });
    QVERIFY(ClickWrite());

    QVERIFY(cancel.Clicked());
    QVERIFY2(sinceCancel.elapsed() <= 500, qPrintable(QString::number(sinceCancel.elapsed())));
    // Neither the copy nor its temporary file is left, and the cancel says so.
    QCOMPARE(QDir(Target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(Dialogs().Messages(),
             QStringList{QStringLiteral("Запись отменена.\n\nНичего не скопировано.")});
    QVERIFY(w->isEnabled());
}

void TestWriter::largeFileMovesTheBar() {
    const QString source = MakeLargeSource(Source(QStringLiteral("film.mkv")), LargeFileSize);
    QVERIFY(!source.isEmpty());
    QList<qint32> positions;
    QStringList words;
    const TCopyRunResult result = CopyListedFiles(
        MakeFileList({{source, LargeFileSize}}), Target(), false,
        [&positions](const QString &action, const QString &, qint32, qint32 max, qint32 position) {
            if (action == QStringLiteral("start") && max == CopyGaugeMax &&
                !positions.contains(position))
                positions.append(position);
            return true;
        },
        {}, [&words](const QString &text, bool) { words.append(text); });
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Copied, 1);
    QCOMPARE(QFileInfo(Target(QStringLiteral("film.mkv"))).size(), LargeFileSize);
    // The bar stood at several places inside the one file, always moving forward.
    QVERIFY2(positions.size() >= 3, qPrintable(QString::number(positions.size())));
    QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));
    QVERIFY(words.first().startsWith(
        QStringLiteral("файл 1 из 1, %1 из %2 МБ\n").arg(FormatMB(0), FormatMB(512))));
    QVERIFY(words.first().endsWith(QStringLiteral("film.mkv")));
}

void TestWriter::flushShownBeforeDone() {
    Prepare(MakeSources(2), true);
    QList<TProgressCall> calls;
    const TCopyRunResult result = CopyListedFiles(
        (*m_window)->CopyGridModel().List(), Target(), true,
        [&calls](const QString &action, const QString &text, qint32, qint32 max, qint32 position) {
            calls.append({action, text, max, position});
            return true;
        });
    QCOMPARE(result.Copied, 2);
    // The last steps write the data to the device; only then the run stops.
    QVERIFY(calls.size() >= 4);
    QCOMPARE(calls.constLast().action, QStringLiteral("stop"));
    const TProgressCall &flush = calls[calls.size() - 2];
    QCOMPARE(flush.action, QStringLiteral("start"));
    QCOMPARE(flush.text, QStringLiteral("запись данных на устройство."));

    // Through the window: "Готово" comes after the progress window has gone.
    TTestWindow &w = *m_window;
    Prepare(MakeSources(2, QStringLiteral("g%1.mp3")), true);
    bool progressShownWithDone = true;
    Dialogs().WhileShown = [&](const TScriptedDialogs::Shown &) {
        progressShownWithDone = w->ProgressWindow().isVisible();
    };
    QVERIFY(ClickWrite());
    QCOMPARE(CountsOf(Dialogs().Messages()), QStringList{AllCopied(2)});
    QVERIFY(!progressShownWithDone);
}

void TestWriter::cancelledFlush_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("told");
    const QString written =
        QStringLiteral("Данные записаны на устройство: теперь его можно отключить.");
    const QString failed = QStringLiteral("Не удалось записать данные на устройство:\n%1: ") +
                           TIoError::FromErrno(QString(), EIO).Reason;
    // Left alone, the window tells how the flush ended once it has.
    QTest::newRow("ends well") << "wait" << 0 << written;
    QTest::newRow("fails") << "wait" << EIO << failed;
    // Closing the window waits for it in the progress window, then closes.
    QTest::newRow("closing waits") << "close" << 0 << written;
    QTest::newRow("closing waits, fails") << "close" << EIO << failed;
    // The next copy waits for it before it copies anything.
    QTest::newRow("next copy waits") << "copy" << 0 << written;
}

// A cancel during the flush before "Готово" leaves the flush going on: the window says so, keeps
// an eye on it and tells how it ended; the next copy and the window's closing wait for it.
void TestWriter::cancelledFlush() {
    QFETCH(QString, then);
    QFETCH(int, error);
    QFETCH(QString, told);
    TTestWindow &w = *m_window;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    TFlushGate gate;
    Prepare(MakeSources(2), true);
    {
        TCancelDuringProgress cancel(w, [](const TJobProgress &p) {
            return p.Operation == QStringLiteral("запись данных на устройство.");
        });
        QVERIFY(ClickWrite());
        QVERIFY(cancel.Clicked());
    }
    QCOMPARE(EntriesOf(Target()).size(), 2);
    QCOMPARE(Dialogs().Messages().size(), 1);
    QVERIFY2(Dialogs().Messages()[0].endsWith(
                 QStringLiteral("\n\nДанные ещё записываются на устройство: не отключайте его, "
                                "пока запись не закончится.")),
             qPrintable(Dialogs().Messages()[0]));
    QVERIFY(w->FlushGoingOn());
    QTest::qWait(300);
    QCOMPARE(Dialogs().Messages().size(), 1); // nothing is told while it goes on

    if (then == QStringLiteral("close")) {
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QTRY_VERIFY(w->ProgressWindow().isVisible());
        gate.Open(error);
        QTRY_VERIFY(!w->isVisible());
    } else if (then == QStringLiteral("copy")) {
        Prepare(MakeSources(2, QStringLiteral("g%1.mp3")), true);
        w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
        QTest::qWait(300);
        QVERIFY(w->Busy());
        QCOMPARE(EntriesOf(Target()).size(), 2);
        gate.Open(error);
        QVERIFY(w.WaitIdle());
        QCOMPARE(EntriesOf(Target()).size(), 4);
        QCOMPARE(CountsOf(Dialogs().Messages().value(1)), AllCopied(2));
    } else {
        gate.Open(error);
    }
    QTRY_COMPARE(Dialogs().Messages().constLast(),
                 error != 0 ? told.arg(Target().chopped(1)) : told);
    QVERIFY(!w->FlushGoingOn());
}

void TestWriter::playlistBytes_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("files");
    QTest::newRow("three files") << QStringList{QStringLiteral("/music/Кино/Группа крови.mp3"),
                                                QStringLiteral("/music/a.mp3"),
                                                QStringLiteral("/music/b c.ogg")}
                                 << QStringLiteral("/music/Кино/Группа крови.mp3\r\n"
                                                   "/music/a.mp3\r\n/music/b c.ogg\r\n")
                                        .toUtf8()
                                 << 3;
    // The cleared list's empty row is no file: it gives no line.
    QTest::newRow("empty copy list") << QStringList() << QByteArray() << 0;
}

void TestWriter::playlistBytes() {
    QFETCH(QStringList, paths);
    QFETCH(QByteArray, bytes);
    QFETCH(int, files);
    const QString earlier = m_dir->FilePath(QStringLiteral("list.m3u"));
    QVERIFY(WriteAll(earlier, "an earlier playlist that is longer than the new one\r\n"));
    // The dialog asked before replacing it; a bare name gets the playlist's extension.
    Dialogs().SaveAnswers.enqueue(m_dir->FilePath(QStringLiteral("list")));
    Prepare(paths, true, true);
    QVERIFY(ClickWrite());

    QCOMPARE(Dialogs().LastFileDialog.Filter, QStringLiteral("*.m3u|*.m3u"));
    QCOMPARE(Dialogs().LastFileDialog.DefaultExt, QStringLiteral("m3u"));
    // No header, no byte-order mark, CR LF after every line, the system's encoding (UTF-8).
    QCOMPARE(ReadAll(earlier), bytes);
    // The run ends with a word on what was written.
    QCOMPARE(
        Dialogs().Messages(),
        QStringList{
            QStringLiteral("Готово\n\nПлейлист записан: %1 (файлов: %2)").arg(earlier).arg(files)});
    QVERIFY(EntriesOf(Target()).isEmpty()); // nothing is copied
    QCOMPARE((*m_window)->SaveDialog.Filter, QStringLiteral("*.ini|*.ini"));
    QCOMPARE((*m_window)->SaveDialog.DefaultExt, QStringLiteral("ini"));
    QCOMPARE((*m_window)->SaveDialog.FileName, earlier); // the dialog keeps the name
    QVERIFY((*m_window)->isEnabled());
}

void TestWriter::playlistDialogCancelled() {
    Prepare(MakeSources(2), true, true);
    QVERIFY(ClickWrite());
    QCOMPARE(Dialogs().History.size(), 1); // the save dialog, answered with cancel
    QCOMPARE(Dialogs().LastFileDialog.Filter, QStringLiteral("*.m3u|*.m3u"));
    QCOMPARE((*m_window)->SaveDialog.Filter, QStringLiteral("*.ini|*.ini"));
    QCOMPARE((*m_window)->SaveDialog.DefaultExt, QStringLiteral("ini"));
    QVERIFY(EntriesOf(Target()).isEmpty());
    QVERIFY((*m_window)->isEnabled());
}

void TestWriter::playlistThatCannotBeWritten() {
    const QString name = m_dir->FilePath(QStringLiteral("nowhere/list.m3u"));
    Dialogs().SaveAnswers.enqueue(name);
    Prepare(MakeSources(2), true, true);
    QVERIFY(ClickWrite());
    QCOMPARE(Dialogs().Errors(), QStringList{QStringLiteral("Unable to write to ") + name + u'.'});
    QCOMPARE((*m_window)->SaveDialog.Filter, QStringLiteral("*.ini|*.ini"));
    QCOMPARE((*m_window)->SaveDialog.DefaultExt, QStringLiteral("ini"));
    QVERIFY((*m_window)->isEnabled());
}

void TestWriter::playlistOnAFullDiskKeepsTheEarlierFile() {
    TSmallTmpfs disk(QStringLiteral("256k"));
    REQUIRE_MOUNTED(disk);
    const QString name = disk.FilePath(QStringLiteral("list.m3u"));
    QVERIFY(WriteAll(name, "the earlier playlist\r\n"));
    QVERIFY(disk.Fill(QStringLiteral("filler")));
    Dialogs().SaveAnswers.enqueue(name);
    Prepare(MakeSources(50, QStringLiteral("a rather long name of a song number %1.mp3")), true,
            true);
    QVERIFY(ClickWrite());

    QCOMPARE(Dialogs().Errors(), QStringList{QStringLiteral("Unable to write to ") + name + u'.'});
    QCOMPARE(ReadAll(name), QByteArray("the earlier playlist\r\n"));
    QVERIFY((*m_window)->ProgressWindow().isHidden());
    QCOMPARE(EntriesOf(disk.Path()),
             (QStringList{QStringLiteral("filler"), QStringLiteral("list.m3u")}));
    QCOMPARE((*m_window)->SaveDialog.Filter, QStringLiteral("*.ini|*.ini"));
    QVERIFY((*m_window)->isEnabled());
}

QTEST_MAIN(TestWriter)
#include "tst_writer.moc"
