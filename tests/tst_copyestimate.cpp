// SPDX-License-Identifier: GPL-3.0-or-later
// The bar and the time left of a copy run follow the device, not the page cache: the estimate
// from what the write-behind tells, and what the write-behind tells.
#include "core/platform/writebehind.h"
#include "core/writing/copyestimate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr qint64 MB = 1'000'000;

} // namespace

class TestCopyEstimate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void estimate_data();
    void estimate();
    void writeBehindSettlesWhatItWasAsked();
    void writeBehindCountsWhatItLeavesToTheFlush();
};

void TestCopyEstimate::estimate_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("written");
    QTest::addColumn<qint64>("settled");
    QTest::addColumn<double>("unwatched");
    QTest::addColumn<qint64>("bar");
    QTest::addColumn<double>("left"); // -1: not told yet

    const qint64 ahead = BarAheadOfDeviceBytes;
    QTest::newRow("too early to tell")
        << 2.0 << 100 * MB << 20 * MB << 20 * MB << 20 * MB << 0.0 << 20 * MB << -1.0;
    QTest::newRow("the device keeps up")
        << 10.0 << 100 * MB << 50 * MB << 50 * MB << 50 * MB << 0.0 << 50 * MB << 10.0;
    // 5 MB/s on the device: the time left counts what the page cache holds for it.
    QTest::newRow("the page cache far ahead")
        << 4.0 << 100 * MB << 95 * MB << 95 * MB << 20 * MB << 0.0 << 20 * MB + ahead << 16.0;
    QTest::newRow("a little ahead: the bar as copied")
        << 4.0 << 100 * MB << 30 * MB << 30 * MB << 25 * MB << 0.0 << 30 * MB << 12.0;
    QTest::newRow("skipped files count at once")
        << 4.0 << 100 * MB << 60 * MB << 20 * MB << 20 * MB << 0.0 << 60 * MB << 8.0;
    // 40 MB settled in 8 s watched, then 4 s of the flush at the same rate: 60 MB there.
    QTest::newRow("left to the flush: on its way at the rate seen")
        << 12.0 << 100 * MB << 100 * MB << 100 * MB << 40 * MB << 4.0 << 60 * MB + ahead << 8.0;
    QTest::newRow("never beyond what was written")
        << 40.0 << 100 * MB << 100 * MB << 100 * MB << 40 * MB << 32.0 << 100 * MB << 0.0;
    QTest::newRow("nothing seen on the device yet")
        << 5.0 << 100 * MB << 50 * MB << 50 * MB << qint64(0) << 0.0 << ahead << -1.0;
    QTest::newRow("an empty list")
        << 5.0 << qint64(0) << qint64(0) << qint64(0) << qint64(0) << 0.0 << qint64(0) << -1.0;
}

void TestCopyEstimate::estimate() {
    QFETCH(double, seconds);
    QFETCH(qint64, total);
    QFETCH(qint64, done);
    QFETCH(qint64, written);
    QFETCH(qint64, settled);
    QFETCH(double, unwatched);
    QFETCH(qint64, bar);
    QFETCH(double, left);

    const TCopyEstimate estimate =
        EstimateCopy({seconds, total, done, written, settled, unwatched});
    QCOMPARE(estimate.DoneBytes, bar);
    if (left < 0)
        QCOMPARE(estimate.SecondsLeft, -1.0);
    else
        QVERIFY2(std::abs(estimate.SecondsLeft - left) < 1e-6,
                 qPrintable(QString::number(estimate.SecondsLeft)));
}

void TestCopyEstimate::writeBehindSettlesWhatItWasAsked() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("copy")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray piece(1 << 20, 'x');
    TWriteBehind writeBehind;
    for (int at = 0; at < 3; ++at) {
        QCOMPARE(file.write(piece), piece.size());
        QVERIFY(file.flush());
        writeBehind.Start(static_cast<int>(file.handle()), at * piece.size(), piece.size());
    }
    QCOMPARE(writeBehind.Progress().AskedBytes, 3 * piece.size());
    QTRY_VERIFY(writeBehind.Progress().Idle);
    QCOMPARE(writeBehind.Progress().SettledBytes, 3 * piece.size());
}

void TestCopyEstimate::writeBehindCountsWhatItLeavesToTheFlush() {
    QTemporaryDir dir;
    // More files than pieces may wait: some are left to the flush, and still asked.
    std::vector<std::unique_ptr<QFile>> files;
    TWriteBehind writeBehind;
    const QByteArray data(4096, 'x');
    for (int at = 0; at < 2 * TWriteBehind::MaxWaiting; ++at) {
        files.push_back(std::make_unique<QFile>(dir.filePath(QString::number(at))));
        QFile &file = *files.back();
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), data.size());
        QVERIFY(file.flush());
        writeBehind.Start(static_cast<int>(file.handle()), 0, data.size());
    }
    QCOMPARE(writeBehind.Progress().AskedBytes, 2 * TWriteBehind::MaxWaiting * data.size());
    QTRY_VERIFY(writeBehind.Progress().Idle);
    // The last file watched vouches for every one asked before it.
    QVERIFY(writeBehind.Progress().SettledBytes >= TWriteBehind::MaxWaiting * data.size());
    QVERIFY(writeBehind.Progress().SettledBytes <= writeBehind.Progress().AskedBytes);
}

QTEST_MAIN(TestCopyEstimate)
#include "tst_copyestimate.moc"
