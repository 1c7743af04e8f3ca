/*
 * Runs the log inside the whole window: a test stores a folder, ticks the box, emits readings from
 * the session and compares the resulting file, label and tick. Lines are written on the file's own
 * thread, so the helper write waits after each reading, and label counts, which lag behind, are
 * polled. A few tests call the log or its controls directly. The configuration lasts for the whole
 * run, the log folder for one test. Tests that change the process's locale, limits, signal
 * handling or link handler put it back, since later tests share the process.
 */
#include "consoletest.h"
#include "logtest.h"
#include "record/logcontrols.h"
#include "record/measurementlog.h"
#include "link/linetime.h"
#include "session/meterreading.h"
#include "../registers/replyfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <locale>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray frameOf(const ReplyFixture& reply)
{
    const std::vector<std::uint8_t> bytes = reply.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The simulated meter's start values: 12.48 V, 1.500 A, 25.3 °C.
ReplyFixture meterReply()
{
    ReplyFixture reply;
    // Raw register contents, indexed by register number. The scale differs by register: 1248 is
    // written 12.48, 1500 is 1.500 and 253 is 25.3, while 515 stays as it is.
    const std::uint16_t values[42] = {1, 0, 515, 1248, 1500, 253, 187, 950, 123, 1000, 144, 9500, 1460, 1050,
                                      5000, 0, 600, 0, 0, 0, 10, 125, 50, 10240, 1000, 100, 0, 2, 0, 1, 0, 0,
                                      0, 32768, 3, 49320, 356, 502, 5385, 7171, 1234, 0};
    for (int r = 0; r < 42; ++r)
        reply.set(r, values[r]);
    return reply;
}

// Register values after time and elapsed_s, written by hand from the rendering rules.
const QByteArray MeterReplyNumbers = "1,0,515,12.48,1.500,25.3,18.7,95.0,123,100.0,14.4,95.00,14.60,10.50,50.00,0.00,"
                                     "60.0,0.0,0,0,10,125,0.50,10240,100.0,-1.00,0.00,2,0,1,0,0,0,32768,3,49320,356,"
                                     "502,5385,7171,1234,0";
const QByteArray NegativeReplyNumbers = "1,0,4627,12.48,-1.500,-2.5,18.7,95.0,123,100.0,14.4,95.00,14.60,10.50,50.00,"
                                        "0.00,60.0,0.0,0,0,10,125,0.50,10240,100.0,0.50,0.00,2,0,1,0,0,0,32768,3,"
                                        "49320,356,502,5385,7171,1234,0";

// Register 4 keeps 1500 and yet is written -1.500, because its sign comes from register 2, changed
// from 515 to 4627. Register 5 carries its own: 4121 is 4096 + 25 and is written -2.5. Register 25
// goes from 100, written -1.00, to 150, written 0.50.
ReplyFixture negativeReply()
{
    return meterReply().set(2, 0x1213).set(5, 4121).set(25, 150);
}

// Group 1 is the time with its offset from UTC, group 2 the elapsed seconds. The match takes in
// the comma after them, so what follows capturedLength() is register 0 onwards.
const QRegularExpression TimeAndElapsed(
    QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d),(\\d+\\.\\d{3}),"));

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices calls the handler by the name of its method, so open has to stay a slot.
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

} // namespace

class TestMeasurementLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void controlsFirstInTheStrip();
    void linesOfRenderedTables();
    void nothingWhileUnticked();
    void onlyWholeRepliesAreLines();
    void decimalCommaNeverReachesTheFile();
    void filesInOneSecondNeverOverwrite();
    void quietLineIsSynced();
    void fullDiskStopsTheLog();
    void fileSizeLimitKeepsWholeLines();
    void folderCannotBeCreated();
    void folderNotWritable();
    void fileCannotBeOpened();
    void closingTheWindowClosesTheFile();
    void labelOpensTheFolder();
    void labelFitsTheStrip();

private:
    void setFolder(Console& console, const QString& folder)
    {
        // Has to come before the tick, as ticking creates the file in this folder at once.
        console->settingsStore().settings().setValue(QStringLiteral("logFolder"), folder);
    }
    LogControls& log(Console& console) { return *console->logControls; }
    // A reading as the line session hands it to the window. The line goes to
    // the file on the file's thread; the test waits for it.
    void write(Console& console, const ReplyFixture& reply)
    {
        MeterReading reading;
        const std::vector<std::uint8_t> bytes = reply.bytes();
        std::copy(bytes.begin(), bytes.end(), reading.frame.begin());
        reading.deviceId = reply.device;
        reading.lineTimeUs = lineTimeNowUs();
        emit console->session().reading(reading);
        // The result is ignored, because some tests write with no log running or make the write
        // fail on purpose.
        log(console).log().waitUntilWritten();
    }

    // config_ is made once in initTestCase. logs_ is replaced before each test, which deletes the
    // previous test's folder with its files.
    std::unique_ptr<TemporaryConfig> config_;
    std::unique_ptr<QTemporaryDir> logs_;
};

void TestMeasurementLog::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestMeasurementLog::init()
{
    TemporaryConfig::reset();
    logs_ = std::make_unique<QTemporaryDir>();
    QVERIFY(logs_->isValid());
}

void TestMeasurementLog::controlsFirstInTheStrip()
{
    Console console;
    QVERIFY(console.ready());
    QHBoxLayout* strip = console->toolStripLayout;
    // qobject_cast gives null for a widget of another type, so the check below settles both
    // position and kind.
    auto* check = qobject_cast<QCheckBox*>(strip->itemAt(0)->widget());
    auto* label = qobject_cast<QToolButton*>(strip->itemAt(1)->widget());
    QVERIFY(check && label);
    QCOMPARE(check->objectName(), QStringLiteral("记录数据"));
    QCOMPARE(check->text(), QStringLiteral("记录数据"));
    QCOMPARE(check->accessibleName(), check->text());
    QVERIFY(!check->isChecked());
    QCOMPARE(label->accessibleName(), label->text());
    QVERIFY(!label->objectName().isEmpty());
    // The default folder, before any file: documents plus QRVL_PM2.
    QCOMPARE(log(console).folder(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/QRVL_PM2"));

    // Tab reaches both after the first version's last control.
    QWidget* w = console->联机按钮;
    QList<QWidget*> after;
    for (int n = 0; n < 40 && w; ++n) {
        w = w->nextInFocusChain();
        after << w;
    }
    // contains comes first because indexOf gives -1 for a missing widget, and a missing check
    // would then count as lying before the label.
    QVERIFY(after.contains(check));
    QVERIFY(after.indexOf(check) < after.indexOf(label));
}

void TestMeasurementLog::linesOfRenderedTables()
{
    Console console;
    setFolder(console, logs_->filePath(QStringLiteral("new/sub")));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    log(console).check->setChecked(true);
    const QString path = log(console).log().filePath();
    QVERIFY(QFileInfo(path).absolutePath() == logs_->filePath(QStringLiteral("new/sub")));
    QVERIFY(QRegularExpression(QStringLiteral("^QRVL_PM2-\\d{8}-\\d{6}\\.csv$")).match(QFileInfo(path).fileName()).hasMatch());
    QCOMPARE(log(console).label->accessibleName(), QFileInfo(path).fileName() + QStringLiteral("：0 行"));
    QCOMPARE(log(console).label->toolTip(), path);

    write(console, meterReply());
    write(console, negativeReply());
    // Shown a few times a second, not for every line.
    QTRY_COMPARE(log(console).label->accessibleName(), QFileInfo(path).fileName() + QStringLiteral("：2 行"));
    // The count stays in sight however short of room the strip is; the name may be elided.
    QVERIFY(log(console).label->text().endsWith(QStringLiteral("：2 行")));

    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.startsWith("time,elapsed_s,r00 raw,r01 raw,r02 raw,r03 voltage (V),r04 current (A),r05 temperature (°C),"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 3);
    const QList<QByteArray> lines = fileLines(path);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].split(',').size(), 44);
    const QByteArray numbers[] = {MeterReplyNumbers, NegativeReplyNumbers};
    // Starting at -1 lets the first elapsed time be 0.000. Equal values pass too, as two lines may
    // fall in the same millisecond.
    double lastElapsed = -1;
    for (int n = 1; n <= 2; ++n) {
        const QRegularExpressionMatch m = TimeAndElapsed.match(QString::fromUtf8(lines[n]));
        QVERIFY2(m.hasMatch(), lines[n].constData());
        QCOMPARE(lines[n].mid(m.capturedLength()), numbers[n - 1]);
        const QDateTime time = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
        QVERIFY(time.isValid());
        QCOMPARE(time.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
        QVERIFY(time.toMSecsSinceEpoch() >= before - 1000);
        QVERIFY(time.toMSecsSinceEpoch() <= QDateTime::currentMSecsSinceEpoch() + 1000);
        const double elapsed = m.captured(2).toDouble();
        QVERIFY(elapsed >= lastElapsed);
        lastElapsed = elapsed;
    }

    // Un-ticked, the file is closed; ticked again, a new one begins.
    log(console).check->setChecked(false);
    // descriptorOf gives -1 for a file that is not open, so the file has to be closed by the time
    // setChecked returns.
    QCOMPARE(descriptorOf(path), -1);
    QCOMPARE(log(console).label->accessibleName(), QFileInfo(path).fileName() + QStringLiteral("：2 行"));
    write(console, meterReply());
    QCOMPARE(fileLines(path).size(), 3);
    log(console).check->setChecked(true);
    const QString second = log(console).log().filePath();
    QVERIFY(second != path);
    write(console, meterReply());
    QCOMPARE(fileLines(second).size(), 2);
    QCOMPARE(fileLines(path).size(), 3);
}

void TestMeasurementLog::nothingWhileUnticked()
{
    // Not even a file with only a header may appear: the file is made by the tick, not by the
    // first reading.
    Console console;
    setFolder(console, logs_->path());
    write(console, meterReply());
    QCOMPARE(QDir(logs_->path()).entryList(QDir::Files).size(), 0);
}

void TestMeasurementLog::onlyWholeRepliesAreLines()
{
    Console console;
    setFolder(console, logs_->path());
    log(console).check->setChecked(true);
    const QByteArray whole = frameOf(meterReply());
    log(console).onTableRendered(whole.left(88), lineTimeNowUs());
    // Adding '\0' as a char lengthens the array by one zero byte. Cut short or too long, a reply
    // is passed over without stopping the log, so the header and the one whole reply make two
    // lines.
    log(console).onTableRendered(whole + '\0', lineTimeNowUs());
    log(console).onTableRendered(whole, lineTimeNowUs());
    QVERIFY(log(console).log().waitUntilWritten());
    const QList<QByteArray> lines = fileLines(log(console).log().filePath());
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].endsWith(MeterReplyNumbers));
}

void TestMeasurementLog::decimalCommaNeverReachesTheFile()
{
    // Three locales are set because C functions, C++ streams and Qt each format by their own.
    QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr, "locale de_DE.UTF-8 is missing; scripts/deps.sh generates it");
    std::locale::global(std::locale("de_DE.UTF-8"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Without this check a locale that failed to take effect would let the test pass having proved
    // nothing.
    QCOMPARE(std::localeconv()->decimal_point[0], ',');
    {
        Console console;
        setFolder(console, logs_->path());
        log(console).check->setChecked(true);
        write(console, meterReply());
        write(console, negativeReply());
        const QList<QByteArray> lines = fileLines(log(console).log().filePath());
        QCOMPARE(lines.size(), 3);
        for (int n = 1; n <= 2; ++n) {
            // A decimal comma would show here: 12,48 splits into two fields and the line has more
            // than 44.
            QCOMPARE(lines[n].split(',').size(), 44);
            QVERIFY(TimeAndElapsed.match(QString::fromUtf8(lines[n])).hasMatch());
        }
        QVERIFY(lines[1].endsWith(MeterReplyNumbers));
        QVERIFY(lines[2].endsWith(NegativeReplyNumbers));
    }
    // The locales are global to the process and would carry over into the later tests.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    QLocale::setDefault(QLocale::c());
}

// Three logs started at once land in one second more often than not; each
// retry is a new second. Files already there are never touched.
void TestMeasurementLog::filesInOneSecondNeverOverwrite()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A folder each: an attempt that ran over a second's end leaves its
        // numbered files, which would push the next attempt's numbers on.
        const QString folder = logs_->path() + QStringLiteral("/attempt%1").arg(attempt);
        QVERIFY(QDir().mkpath(folder));
        // Whatever second the starts fall in, its plain name is taken.
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 3; ++s) {
            QFile existing(folder + now.addSecs(s).toString(QStringLiteral("'/QRVL_PM2-'yyyyMMdd-HHmmss'.csv'")));
            QVERIFY(existing.open(QIODevice::WriteOnly | QIODevice::NewOnly) || existing.exists());
            existing.write("keep");
        }
        MeasurementLog a, b, c;
        QVERIFY(a.start(folder));
        QVERIFY(b.start(folder));
        QVERIFY(c.start(folder));
        // The stem is QRVL_PM2- with 9 characters, the date with 8, a dash and the time with 6, 24
        // in all. If a and c share it, so does b, started between them.
        const QString stem = QFileInfo(a.filePath()).fileName().left(24);
        if (QFileInfo(c.filePath()).fileName().left(24) != stem || !stem.startsWith(QStringLiteral("QRVL_PM2-")))
            continue;
        // The plain name belongs to the file made above, so numbering starts at 2 and each start
        // takes the next free number.
        QCOMPARE(QFileInfo(a.filePath()).fileName(), stem + QStringLiteral("_2.csv"));
        QCOMPARE(QFileInfo(b.filePath()).fileName(), stem + QStringLiteral("_3.csv"));
        QCOMPARE(QFileInfo(c.filePath()).fileName(), stem + QStringLiteral("_4.csv"));
        // Listed by name, the files of the second come in the order they began.
        QStringList byName = QDir(folder).entryList({stem + QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        // The dot sorts before the underscore, which puts the unnumbered file first.
        QCOMPARE(byName, QStringList({stem + QStringLiteral(".csv"), stem + QStringLiteral("_2.csv"),
                                      stem + QStringLiteral("_3.csv"), stem + QStringLiteral("_4.csv")}));
        QCOMPARE(fileBytes(folder + QLatin1Char('/') + stem + QStringLiteral(".csv")), QByteArray("keep"));
        QVERIFY(fileBytes(a.filePath()).startsWith("time,elapsed_s,"));
        return;
    }
    QFAIL("no three starts within one second in five attempts");
}

void TestMeasurementLog::quietLineIsSynced()
{
    Console console;
    setFolder(console, logs_->path());
    log(console).check->setChecked(true);
    // Ticking may already have synced the header, so the later count is compared with this one,
    // not with zero.
    const std::uint64_t afterHeader = log(console).log().syncCount();
    write(console, meterReply());
    // No further line comes; the one written still reaches the disk.
    QTRY_VERIFY_WITH_TIMEOUT(log(console).log().syncCount() > afterHeader, 5000);
}

void TestMeasurementLog::fullDiskStopsTheLog()
{
    Console console;
    setFolder(console, logs_->path());
    log(console).check->setChecked(true);
    const QString path = log(console).log().filePath();
    write(console, meterReply());

    const int fd = descriptorOf(path);
    QVERIFY(fd >= 0);
    // dup2 puts /dev/full behind the log's own descriptor number, so the log writes on unaware and
    // gets the error of a full disk from each write. The real file keeps what it had.
    const int full = ::open("/dev/full", O_WRONLY);
    QVERIFY(full >= 0);
    QVERIFY(::dup2(full, fd) == fd);
    ::close(full);

    write(console, negativeReply());
    // Checked without polling: the failure has to have unticked the box by the time
    // waitUntilWritten returns in write.
    QVERIFY(!log(console).check->isChecked());
    QCOMPARE(log(console).label->accessibleName(), QStringLiteral("无法写入记录文件：磁盘已满"));
    QVERIFY(log(console).label->toolTip().contains(path));
    // Said whole in the status line, in red, after its time.
    QLabel* status = console->statusNote;
    QCOMPARE(status->text(), QStringLiteral("无法写入记录文件：磁盘已满"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(console->statusTime->text()).hasMatch());
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width());
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(0xB0, 0x00, 0x00));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(fileLines(path).size(), 2);
    // Later tables go nowhere and break nothing.
    write(console, meterReply());
    QCOMPARE(fileLines(path).size(), 2);
    QCOMPARE(log(console).label->accessibleName(), QStringLiteral("无法写入记录文件：磁盘已满"));
}

// A write that goes only partly through is taken back: the file ends on a whole line.
void TestMeasurementLog::fileSizeLimitKeepsWholeLines()
{
    Console console;
    setFolder(console, logs_->path());
    log(console).check->setChecked(true);
    const QString path = log(console).log().filePath();
    write(console, meterReply());
    const qint64 twoLines = QFileInfo(path).size();

    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it leaves
    // the write to fail with EFBIG, which the log can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit limit = saved;
    // The line is about 216 bytes: 36 for time and elapsed_s, 178 for the registers and 2 for the
    // line end. Only 150 of them fit, so the write goes partly through.
    limit.rlim_cur = rlim_t(twoLines + 150); // part of the next line fits
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    write(console, negativeReply());
    // Only noted here, because a failing QVERIFY returns at once and would leave the limit in
    // force for later tests.
    const bool stopped = !log(console).check->isChecked();
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    std::signal(SIGXFSZ, SIG_DFL);

    QVERIFY(stopped);
    QCOMPARE(log(console).label->accessibleName(), QStringLiteral("无法写入记录文件：文件超过大小限制"));
    // The size is back at exactly two lines, so the 150 bytes that fitted were cut off again.
    QCOMPARE(QFileInfo(path).size(), twoLines);
    QVERIFY(fileBytes(path).endsWith("\r\n"));
}

void TestMeasurementLog::folderCannotBeCreated()
{
    // A plain file in the place of a parent folder makes creation fail whoever runs the test, root
    // included.
    QFile plain(logs_->filePath(QStringLiteral("a-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    Console console;
    const QString folder = logs_->filePath(QStringLiteral("a-file/logs"));
    setFolder(console, folder);
    log(console).check->setChecked(true);
    QVERIFY(!log(console).check->isChecked());
    QCOMPARE(log(console).label->accessibleName(), QStringLiteral("无法创建记录文件夹"));
    QVERIFY(log(console).label->toolTip().contains(folder));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    write(console, meterReply());
    QVERIFY(!log(console).check->isChecked());
}

void TestMeasurementLog::folderNotWritable()
{
    if (::geteuid() == 0)
        QSKIP("root writes into any folder; fileCannotBeOpened covers a refused open");
    const QString folder = logs_->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    // Reading and entering stay allowed, so the folder is found and only creating a file in it is
    // refused.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Console console;
    setFolder(console, folder);
    log(console).check->setChecked(true);
    QVERIFY(!log(console).check->isChecked());
    QCOMPARE(log(console).label->accessibleName(), QStringLiteral("无法打开记录文件：没有权限"));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 0);
}

// No descriptor left for the file: the open itself is refused, for root too.
void TestMeasurementLog::fileCannotBeOpened()
{
    Console console;
    setFolder(console, logs_->path());
    // dup takes the lowest free number. With that as the limit, say 12, the numbers 0 to 11 are
    // all in use and the next open fails with EMFILE, while files already open go on working.
    const int lowestFree = ::dup(0);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit limit = saved;
    limit.rlim_cur = rlim_t(lowestFree);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
    log(console).check->setChecked(true);
    // Raised again before the first check, which would return on failure and leave the process
    // without free descriptors.
    QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);

    QVERIFY(!log(console).check->isChecked());
    QCOMPARE(log(console).label->accessibleName(), QStringLiteral("无法打开记录文件：打开的文件过多"));
    QCOMPARE(QDir(logs_->path()).entryList(QDir::Files).size(), 0);
    // The next tick works again.
    log(console).check->setChecked(true);
    QVERIFY(log(console).check->isChecked());
}

void TestMeasurementLog::closingTheWindowClosesTheFile()
{
    Console console;
    QVERIFY(console.ready());
    setFolder(console, logs_->path());
    log(console).check->setChecked(true);
    const QString path = log(console).log().filePath();
    write(console, meterReply());
    const std::uint64_t syncs = log(console).log().syncCount();
    QVERIFY(descriptorOf(path) >= 0);
    console->close();
    // Closing the window does not destroy it here, as its controls are still used below. By the
    // time close() returns, the file has to be closed.
    QCOMPARE(descriptorOf(path), -1);
    QVERIFY(!log(console).check->isChecked());
    QVERIFY(log(console).log().syncCount() > syncs);
    QCOMPARE(fileLines(path).size(), 2);
}

void TestMeasurementLog::labelOpensTheFolder()
{
    UrlCatcher catcher;
    // Takes file links over from the desktop, so no file manager opens and the address arrives in
    // catcher.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    Console console;
    QVERIFY(console.ready());
    setFolder(console, logs_->filePath(QStringLiteral("here")));
    log(console).check->setChecked(true);
    QTest::mouseClick(log(console).label, Qt::LeftButton);
    log(console).label->setFocus();
    // Mouse and keyboard each have to open the folder: one link from each makes two.
    QTest::keyClick(log(console).label, Qt::Key_Space);
    // Unset before the comparisons: catcher lives on the stack, and a comparison that fails
    // returns at once.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(logs_->filePath(QStringLiteral("here"))));
}

// However short of room the strip is, the label's text fits it and ends with the count.
void TestMeasurementLog::labelFitsTheStrip()
{
    Console console;
    QVERIFY(console.ready());
    setFolder(console, logs_->path());
    log(console).check->setChecked(true);
    for (int n = 0; n < 12345; ++n)
        write(console, meterReply());
    QToolButton* label = log(console).label;
    QTRY_VERIFY(label->text().endsWith(QStringLiteral("：12345 行")));
    // Layout changes are normally applied from the event loop; activating applies them now, so
    // width() below fits the text just set.
    console->toolStripLayout->activate();
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QCOMPARE(label->accessibleName(), QFileInfo(log(console).log().filePath()).fileName() + QStringLiteral("：12345 行"));
    // right() is left + width - 1, the last pixel inside, so it has to be less than the strip's
    // width.
    QVERIFY(label->geometry().right() < console->toolStrip->width());
}

QTEST_MAIN(TestMeasurementLog)
#include "tst_measurementlog.moc"
