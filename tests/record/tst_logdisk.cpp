// The log when the disk misbehaves under it: a disk that stops answering (a
// dying USB stick, a network share) and a folder deleted while it is written.
// The controls sit in a strip of their own, as the window holds them.

#include "logtest.h"
#include "record/logcontrols.h"
#include "record/measurementlog.h"
#include "link/linetime.h"
#include "../registers/replyfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// A table whose last register (a raw column) carries n, so each line says
// which table it is.
QByteArray frameNumbered(int n)
{
    ReplyFixture reply;
    // The cast keeps 16 bits: a number up to 65535 comes back from the file as it was, a larger
    // one would wrap and break the comparisons of order.
    reply.set(3, 1248).set(4, 1500).set(41, std::uint16_t(n));
    const std::vector<std::uint8_t> bytes = reply.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The numbers of the data lines in bytes (whole lines of 44 fields), in order;
// -1 for a line that is not one.
QList<int> numbersOfLines(const QList<QByteArray>& lines)
{
    QList<int> numbers;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(',');
        bool ok = false;
        // A line has time, elapsed_s and 42 registers, so field 43 is register 41. A line cut to
        // 30 fields never reaches toInt, leaves ok false and counts as -1, which no expected range
        // contains.
        const int n = fields.size() == 44 ? fields[43].toInt(&ok) : -1;
        numbers << (ok ? n : -1);
    }
    return numbers;
}

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int n = from; n < to; ++n)
        out << n;
    return out;
}

// The controls in a strip of a window, with settings of their own.
struct Strip {
    explicit Strip(const QString& folder)
        : settings(settingsDir.filePath(QStringLiteral("log.conf")), QSettings::IniFormat)
    {
        settings.setValue(QStringLiteral("logFolder"), folder);
        auto* layout = new QHBoxLayout(&window);
        controls = std::make_unique<LogControls>(settings, layout, &window);
    }
    MeasurementLog& log() { return controls->log(); }
    QString label() const { return controls->label->accessibleName(); }

    // Declaration order matters: settings needs the path of settingsDir when it is built, and on
    // destruction controls goes first, while the window and settings it was given still exist.
    QTemporaryDir settingsDir;
    QSettings settings;
    QWidget window;
    std::unique_ptr<LogControls> controls;
};

} // namespace

// Both tests hand numbered tables straight to writeTable and read the numbers back, so a lost,
// repeated or misplaced line shows up as a different list.
class TestLogDisk : public QObject {
    Q_OBJECT

private slots:
    void stalledDiskHoldsUpNothing_data();
    void stalledDiskHoldsUpNothing();
    void deletedFileGoesOnInNewFile_data();
    void deletedFileGoesOnInNewFile();
};

void TestLogDisk::stalledDiskHoldsUpNothing_data()
{
    QTest::addColumn<int>("later");
    // The line already in its write takes no place in the queue, so bound later lines just fit and
    // bound + 25 lose exactly 25.
    const int bound = int(MeasurementLog::QueueLines);
    QTest::newRow("200 lines") << 199;
    QTest::newRow("as many as the queue holds") << bound;
    QTest::newRow("25 beyond the queue") << bound + 25;
}

// The first line is taken by the file's thread and stays in its write; later
// lines wait in the queue, the newest QueueLines of them.
void TestLogDisk::stalledDiskHoldsUpNothing()
{
    QFETCH(int, later);
    QTemporaryDir folder;
    Strip strip(folder.path());
    strip.controls->check->setChecked(true);
    MeasurementLog& log = strip.log();
    QVERIFY(log.isRunning());
    const QString path = log.filePath();
    const int fd = descriptorOf(path);
    QVERIFY(fd >= 0);
    StalledDisk disk(fd);
    QVERIFY(disk.stalled());

    QElapsedTimer took;
    std::vector<qint64> tookNs;
    const qint64 startUs = lineTimeNowUs();
    // Tables are stamped 1 ms apart whatever the real pace. The measured time includes building
    // the frame, as the argument is evaluated after took.start().
    auto write = [&](int n) {
        took.start();
        log.writeTable(frameNumbered(n), startUs + n * 1000);
        tookNs.push_back(took.nsecsElapsed());
    };
    write(0);
    QTRY_COMPARE(log.waitingLines(), std::size_t(0));
    for (int n = 1; n <= later; ++n)
        write(n);

    // The event loop goes on while the disk holds the line.
    bool ticked = false;
    QTimer::singleShot(0, this, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QTest::qWait(300);
    QCOMPARE(log.lineCount(), std::uint64_t(0));
    QVERIFY(log.isRunning());
    QVERIFY(strip.controls->check->isChecked());
    const int bound = int(MeasurementLog::QueueLines);
    const int dropped = std::max(0, later - bound);
    QCOMPARE(log.droppedLines(), std::uint64_t(dropped));
    if (dropped > 0)
        QTRY_COMPARE(strip.label(), QFileInfo(path).fileName() + QStringLiteral("：磁盘无响应，已丢弃最早的 %1 行").arg(dropped));
    else
        QTRY_COMPARE(strip.label(), QFileInfo(path).fileName() + QStringLiteral("：0 行"));
    const qint64 firstNs = tookNs.front();
    // The first call is left out of the sort. With 199 later calls the vector holds 200 values,
    // and index 100 is the middle of positions 1 to 199. The times are only reported, not checked.
    std::sort(tookNs.begin() + 1, tookNs.end());
    qInfo("writeTable with the disk stalled: the first %.1f µs, the %d later ones median %.1f µs, longest %.1f µs",
          double(firstNs) / 1000, later, double(tookNs[tookNs.size() / 2]) / 1000, double(tookNs.back()) / 1000);

    disk.drain();
    const int kept = 1 + std::min(later, bound);
    QTRY_COMPARE_WITH_TIMEOUT(log.lineCount(), std::uint64_t(kept), 20000);
    const QString counted = QStringLiteral("：%1 行").arg(kept);
    if (dropped > 0)
        QTRY_COMPARE(strip.label(), QFileInfo(path).fileName() + counted + QStringLiteral("，磁盘无响应时丢弃了 %1 行").arg(dropped));
    else
        QTRY_COMPARE(strip.label(), QFileInfo(path).fileName() + counted);
    strip.controls->check->setChecked(false);
    QVERIFY(log.failure().isEmpty());

    const QList<QByteArray> lines = disk.lines();
    QVERIFY(disk.endsWithWholeLine());
    QCOMPARE(numbersOfLines(lines), QList<int>{0} + range(1 + dropped, later + 1));
    qInfo("after the stall: %lld lines arrived of %d handed over, %d dropped", qlonglong(lines.size()), later + 1,
          dropped);
}

void TestLogDisk::deletedFileGoesOnInNewFile_data()
{
    // A file stays writable through its open descriptor after it is unlinked or moved, so a failed
    // write cannot be what tells the log in these cases.
    QTest::addColumn<QString>("what");
    QTest::newRow("file removed") << QStringLiteral("file");
    QTest::newRow("folder removed") << QStringLiteral("folder");
    QTest::newRow("folder moved away") << QStringLiteral("move");
}

void TestLogDisk::deletedFileGoesOnInNewFile()
{
    QFETCH(QString, what);
    QTemporaryDir base;
    // Two levels below base, so that removing or moving logs takes the parent away as well and the
    // log has to create both again.
    const QString folder = base.filePath(QStringLiteral("logs/today"));
    Strip strip(folder);
    strip.controls->check->setChecked(true);
    MeasurementLog& log = strip.log();
    const QString first = log.filePath();
    QVERIFY(QFile::exists(first));
    int next = 0;
    const qint64 startUs = lineTimeNowUs();
    auto write = [&] { log.writeTable(frameNumbered(next), startUs + 1000 * next); ++next; };
    // Past the first look at the file, a table every 20 ms as a fast reading gives them.
    QElapsedTimer before;
    before.start();
    while (before.elapsed() < 1500) {
        write();
        QTest::qWait(20);
    }
    // With the queue empty, every table numbered below firstAfter is in the first file before that
    // file is removed or moved.
    QVERIFY(log.waitUntilWritten());

    if (what == QLatin1String("file"))
        QVERIFY(QFile::remove(first));
    else if (what == QLatin1String("folder"))
        QVERIFY(QDir(base.filePath(QStringLiteral("logs"))).removeRecursively());
    else
        QVERIFY(QDir().rename(base.filePath(QStringLiteral("logs")), base.filePath(QStringLiteral("moved"))));
    const int firstAfter = next;

    QElapsedTimer noticed;
    noticed.start();
    while (log.filePath() == first && noticed.elapsed() < 10000) {
        write();
        QTest::qWait(20);
    }
    const qint64 noticedMs = noticed.elapsed();
    const QString second = log.filePath();
    QVERIFY2(second != first, "the deletion was not noticed in 10 s");
    QCOMPARE(QFileInfo(second).absolutePath(), folder);
    QVERIFY(QRegularExpression(QStringLiteral("^QRVL_PM2-\\d{8}-\\d{6}(-\\d+)?\\.csv$"))
                .match(QFileInfo(second).fileName())
                .hasMatch());
    for (int n = 0; n < 5; ++n)
        write();
    QVERIFY(log.waitUntilWritten());
    QVERIFY(log.isRunning());
    // The count runs on across both files, and lines written again into the new one do not raise
    // it.
    QCOMPARE(log.lineCount(), std::uint64_t(next));

    QTRY_VERIFY(strip.label().startsWith(QFileInfo(second).fileName() + QStringLiteral("：%1 行").arg(next)));
    QVERIFY(strip.label().endsWith(QStringLiteral("（原文件已被删除，接着记在此文件）")));
    QVERIFY(strip.controls->label->toolTip().contains(QStringLiteral("原文件已被删除：") + first));

    // The new file: its header, then every table since the deletion, the
    // second before it written again.
    const QList<QByteArray> lines = fileLines(second);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines[0].startsWith("time,elapsed_s,r00 raw,"));
    const QList<int> numbers = numbersOfLines(lines.mid(1));
    QVERIFY(!numbers.isEmpty());
    const int from = numbers.first();
    // The new file may begin before firstAfter, since lines are repeated, but not after it, which
    // would be a gap. If 75 was the first after the deletion, a file starting at 40 passes and one
    // starting at 76 fails.
    QVERIFY2(from <= firstAfter, qPrintable(QStringLiteral("begins with line %1; %2 was the first after the deletion")
                                                .arg(from)
                                                .arg(firstAfter)));
    QCOMPARE(numbers, range(from, next));
    QVERIFY(fileBytes(second).endsWith("\r\n"));
    if (what == QLatin1String("move")) {
        const QString moved = base.filePath(QStringLiteral("moved/today/")) + QFileInfo(first).fileName();
        const QList<int> old = numbersOfLines(fileLines(moved).mid(1));
        // The moved file may go past firstAfter, as writes could still reach it until the move was
        // noticed. Its lines, 0 to size - 1, overlap or meet those of the new file, so nothing
        // between is lost.
        QVERIFY(old.size() >= firstAfter);
        QCOMPARE(old, range(0, old.size()));
    } else {
        QVERIFY(!QFile::exists(first));
    }
    strip.controls->check->setChecked(false);
    QVERIFY(log.failure().isEmpty());
    qInfo("%s: noticed after %lld ms, %d tables since; the new file has %lld lines from table %d (first after: %d), "
          "0 lost",
          qPrintable(what), noticedMs, next - firstAfter, qlonglong(numbers.size()), from, firstAfter);
}

QTEST_MAIN(TestLogDisk)
#include "tst_logdisk.moc"
