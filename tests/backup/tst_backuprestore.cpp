// Backup and restore in the real window against the simulated meter: the
// file a backup saves, a restore after edits bringing the meter back, files
// that are refused before anything is written, a meter that falls silent
// half-way, the default ticks, and a save that fails.

#include "backup/backuptool.h"
#include "backup/restoredialog.h"
#include "backup/settingsfile.h"
#include "settings/settingsstore.h"
#include "session/periodtimer.h"
#include "texts/language.h"
#include "console/registerlist.h"
#include "editgesture.h"
#include "faultrig.h"
#include "windowrig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds for the waits on the meter and on dialogs. A wait ends as soon as
// its condition holds, so a large value costs time only in a case that fails.
constexpr int Slack = 15000;

// Finds the tool by object name among the window's descendants, so it works just as long as the
// tool keeps that name and stays in the window's object tree.
BackupTool* toolOf(MainWindow* w)
{
    return w->findChild<BackupTool*>(QStringLiteral("backupTool"));
}

// An unreadable file and an empty one both give an empty array. Callers compare the result with
// expected contents, so either one fails the comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opened without QIODevice::Text, so a byte order mark and CRLF endings reach the disk unchanged.
// The QFile is destroyed on return, which flushes and closes it before the caller hands the path
// on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The file's text with these registers, everything else left out.
QByteArray fileWith(const std::vector<std::pair<int, int>>& registers)
{
    QByteArray text = "\xEF\xBB\xBF# by hand\r\n\"地址\",\"备注\",\"原始值\",\"显示值\",\"写入上限\"\r\n";
    // Rows keep the order of the list, and nothing is sorted or checked: {9, 900} becomes
    // 9,"",900,"",0. The cases use this to hand over registers out of order or with values above
    // their limit.
    for (const auto& [address, value] : registers)
        text += QByteArray::number(address) + ",\"\"," + QByteArray::number(value) + ",\"\",0\r\n";
    return text;
}

// Types the path into the dialog's file name box, as the operator would.
void chooseFile(QFileDialog* dialog, const QString& path)
{
    // The name belongs to the line edit inside Qt's own file dialog. A native dialog has no such
    // child, and the lookup would give null.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
}

// Keeps the simulator's lines of the form "write 9 900", register and then value in decimal, in
// the order they came. Comparing the whole list therefore checks order and number as well as
// values.
QStringList writesIn(const QStringList& simLines)
{
    QStringList writes;
    for (const QString& line : simLines)
        if (line.startsWith(QLatin1String("write ")))
            writes << line;
    return writes;
}

// Every Write Single Register request the window put on the line.
struct WriteRequests {
    // Counts from its construction on. Cases that make it after openRestore() leave the dialog's
    // own read out of the count.
    explicit WriteRequests(MainWindow* w)
    {
        // A Modbus RTU request of either kind is 8 bytes: device address, function code, register
        // in two bytes with the high one first, value or count in two, and two of checksum. For
        // register 12 the bytes 00 0C give 0 << 8 | 12 = 12. The casts to quint8 keep bytes from
        // 0x80 up from turning negative where char is signed.
        QObject::connect(w, &MainWindow::requestSent, w, [this](const QByteArray& bytes, qint64) {
            if (bytes.size() == 8 && quint8(bytes[1]) == 0x06)
                registers << (quint8(bytes[2]) << 8 | quint8(bytes[3]));
            // Function 03 reads holding registers. Byte 0 is kept because it shows which device
            // address the request was meant for.
            if (bytes.size() == 8 && quint8(bytes[1]) == 0x03) {
                ++reads;
                lastReadAddress = quint8(bytes[0]);
            }
        });
    }
    // Registers in the order they were requested, answered or not. A write the meter ignored
    // appears here but not among the simulator's lines.
    QList<int> registers;
    int reads = 0;
    // Stays -1 until a read has been seen, which no device address can equal.
    int lastReadAddress = -1;
};

// Lowers the largest file size this process may write for as long as the object lives, to make a
// save fail part-way without filling a disk. The limit holds for the whole process, test output
// redirected to a file included, so keep the scope small.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with EFBIG, which is the error the cases look for. It stays ignored after the
        // object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        // Starts from the old values so that just the soft limit changes. An unprivileged process
        // may raise the soft limit again up to the hard one, but could not raise a lowered hard
        // limit.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    // The limits found at construction, put back by the destructor.
    rlimit old_{};
};

} // namespace

// Each case, and each row of a case with a _data function, runs between init() and cleanup() with
// its own folder, simulator and window. A case that needs a meter calls startMeter() first; the
// cases for readBounded() and saveFile() go without one. Most restore cases then follow one path:
// write a file, openRestore(), adjust the ticks, runRestore(), and compare the dialog's results
// with what the window sent and the simulator took.
class TestBackupRestore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buttonsInTheToolStrip();
    void backupEditRestoreRoundTrip();
    void suggestedNameInTheWindowsLanguage_data();
    void suggestedNameInTheWindowsLanguage();
    void refusedFilesWriteNothing_data();
    void refusedFilesWriteNothing();
    void filesThatAreNotFilesAreRefused_data();
    void filesThatAreNotFilesAreRefused();
    void boundedRead_data();
    void boundedRead();
    void silentMeterStopsTheRestore();
    void readBackThatDiffersStops();
    void stopAfterTheRegisterUnderWay();
    void deviceAddressLastAndFollowed();
    void refusedAddressKeepsTheDeviceId();
    void defaultTicksAndWarnings();
    void otherMetersFileWarns();
    void differencesMarkedAndNowFollowsTheRun();
    void tableLayoutKeepsTheRegisterInSight();
    void valuesInTheWindowsLanguage();
    void identityIsNeverTickedAtFirst_data();
    void identityIsNeverTickedAtFirst();
    void clampedValuesShownBeforeWriting();
    void silentMeterSavesNothing();
    void meterSilentBeforeTheFirstWrite();
    void failedSaveLeavesNoFile();
    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void savedFileIsWholeOrAbsent();
    void saveNeverReplacesWhatIsNoFile_data();
    void saveNeverReplacesWhatIsNoFile();

private:
    // Starts the simulator, the window connected to it, and the log folder.
    bool startMeter(const QStringList& options);
    RestoreDialog* openRestore(const QString& path);
    bool runRestore(RestoreDialog* dialog);

    // Must exist before startMeter(), which places the log folder below it.
    std::unique_ptr<QTemporaryDir> folder_;
    // Declared before rig_, so it is also destroyed after it: the window is connected to the
    // device this simulator provides.
    std::unique_ptr<MeterSim> sim_;
    std::unique_ptr<WindowRig> rig_;
    // Borrowed from rig_, which owns the window. Valid from startMeter() until rig_ is reset.
    MainWindow* w_ = nullptr;
};

// Makes just the folder. The simulator waits for startMeter(), because each case picks its own
// options.
void TestBackupRestore::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
}

void TestBackupRestore::cleanup()
{
    // The language is one setting for the whole process. A case that fails after switching to
    // English returns before it can switch back, and the next one would then compare Chinese texts
    // with English ones.
    Language::setEnglish(false);
    // The window goes first, while the simulator it talks to is still there, and the folder last,
    // since the log folder lies in it.
    rig_.reset();
    sim_.reset();
    folder_.reset();
    w_ = nullptr;
}

// Returns false if the simulator does not start or the window cannot connect, so callers wrap it
// in QVERIFY. The settings are written before the window is made, so that it finds them from the
// start.
bool TestBackupRestore::startMeter(const QStringList& options)
{
    sim_ = std::make_unique<MeterSim>(options);
    if (!sim_->started())
        return false;
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        // A case that moved the device ID leaves it in the shared settings.
        settings.clear();
        // The folder is named here but not created. silentMeterSavesNothing() relies on that when
        // it expects the temporary folder to be empty.
        settings.setValue(QStringLiteral("logFolder"), folder_->filePath(QStringLiteral("backups")));
        // Writes the values out now, so that another QSettings object or a direct reader of the
        // store sees them.
        settings.sync();
    }
    rig_ = std::make_unique<WindowRig>(sim_->device());
    w_ = rig_->window.get();
    // Key events and focus in the cases need an active window. setActiveWindow() makes it so
    // inside Qt even where no window manager grants the request.
    w_->activateWindow();
    QApplication::setActiveWindow(w_);
    return rig_->connectMeter();
}

// Returns null when no dialog opens in time, for instance because the file was refused or the
// meter did not answer. Callers check the pointer before using it.
RestoreDialog* TestBackupRestore::openRestore(const QString& path)
{
    BackupTool* tool = toolOf(w_);
    QSignalSpy opened(tool, &BackupTool::restoreDialogOpened);
    tool->restoreFrom(path);
    // wait() notices signals that arrive while it runs. This relies on the dialog opening after
    // restoreFrom() has returned, once the meter has been read.
    if (!opened.wait(Slack))
        return nullptr;
    return tool->restoreDialog();
}

// True means that the run ended, not that it succeeded: a run stopped by a silent meter or a
// refused write also finishes. The outcome is read from resultText() and the summary. The wait is
// longer than Slack because a run makes several exchanges with the meter one after another.
bool TestBackupRestore::runRestore(RestoreDialog* dialog)
{
    QSignalSpy finished(dialog, &RestoreDialog::runFinished);
    dialog->findChild<QPushButton*>(QStringLiteral("写入"))->click();
    return finished.wait(60000);
}

void TestBackupRestore::buttonsInTheToolStrip()
{
    QVERIFY(startMeter({"--frozen"}));
    // Spacers and nested layouts have no widget and are skipped, so "next to each other" below
    // means next among the widgets.
    QList<QString> names;
    for (int i = 0; i < w_->toolStripLayout->count(); ++i)
        if (QWidget* widget = w_->toolStripLayout->itemAt(i)->widget())
            names << widget->objectName();
    const qsizetype backup = names.indexOf(QStringLiteral("备份参数"));
    QVERIFY(backup >= 0);
    // value() gives an empty string past the end of the list, so a backup button in last place
    // fails the comparison instead of reading out of range.
    QCOMPARE(names.value(backup + 1), QStringLiteral("恢复参数"));
    for (const char* name : {"备份参数", "恢复参数"}) {
        auto* button = w_->findChild<QPushButton*>(QString::fromUtf8(name));
        QVERIFY(button);
        QCOMPARE(button->text(), QString::fromUtf8(name));
        QCOMPARE(button->accessibleName(), QString::fromUtf8(name));
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
    }
}

// Follows one file all the way: saved from the meter, compared with what the meter had just sent,
// then used to undo three edits made in the table. Both file dialogs and the buttons are operated
// as in daily use.
void TestBackupRestore::backupEditRestoreRoundTrip()
{
    QVERIFY(startMeter({"--dump"}));
    BackupTool* tool = toolOf(w_);

    // Backup: a fresh read, then the save dialog with the default name.
    const int readsBefore = int(sim_->dumpedReads().size());
    QTest::mouseClick(tool->backupButton, Qt::LeftButton);
    QFileDialog* save = nullptr;
    // The lambda stores the dialog as well as testing for it. The dialog appears after the read
    // has been answered, so it has to be waited for.
    QVERIFY(QTest::qWaitFor([&] { return (save = w_->findChild<QFileDialog*>(QStringLiteral("backupFileDialog"))); }, Slack));
    QVERIFY(save->isVisible());
    // Exactly one more read than before the click shows that the backup asked the meter afresh.
    // That read is the one the saved file is compared with.
    QCOMPARE(int(sim_->dumpedReads().size()), readsBefore + 1);
    const RegisterValues backedUp = sim_->dumpedReads().back();
    const QString suggested = save->selectedFiles().value(0);
    // The folder's path is escaped because it may contain characters that mean something in a
    // pattern. The eight and six digits stand for the date and time of the backup, which the case
    // cannot know in advance.
    const QRegularExpression name(QRegularExpression::escape(folder_->filePath(QStringLiteral("backups")))
                                  + QStringLiteral("/QRVL_PM2-2021年9月28日-3-01234-\\d{8}-\\d{6}\\.csv"));
    QVERIFY2(name.match(suggested).hasMatch(), qPrintable(suggested));

    const QString path = folder_->filePath(QStringLiteral("backups/meter.csv"));
    QSignalSpy saved(tool, &BackupTool::backupSaved);
    chooseFile(save, path);
    static_cast<QDialog*>(save)->accept(); // QFileDialog's own accept() is protected
    // The save may already be done when accept() returns. wait() would miss a signal emitted
    // before it started, hence the look at the count first.
    QVERIFY(saved.size() == 1 || saved.wait(Slack));

    const QByteArray text = readAll(path);
    QVERIFY(text.startsWith("\xEF\xBB\xBF# "));
    QVERIFY(text.contains("COM1"));
    // The serial as the file writes it. In the suggested file name above, the colon and the space
    // have become hyphens.
    QVERIFY(text.contains("2021年9月28日:3 01234"));
    // The line ends on both sides pin the whole row: address, quoted remark, raw value 1460, the
    // same value as shown with two decimals, and the write limit.
    QVERIFY(text.contains("\r\n12,\"地址:000CH 电压上限值 1位小数\",1460,\"14.60V\",10000\r\n"));
    // The view points into text and carries its own length, so no terminating zero is needed, but
    // text has to stay alive and unchanged during the parse.
    const SettingsFile::Parsed parsed = SettingsFile::parse(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(parsed.problem, SettingsFile::Problem::None);
    // One entry for each register, addresses 0 to 41.
    QCOMPARE(parsed.entries.size(), std::size_t(42));
    for (const SettingsFile::Entry& entry : parsed.entries)
        QCOMPARE(entry.raw, backedUp[std::size_t(entry.address)]);

    // Three settings changed by editing their rows, in the window active again.
    w_->activateWindow();
    // The file dialog had taken the activation, and the editors opened below depend on keyboard
    // focus.
    QApplication::setActiveWindow(w_);
    const std::vector<std::pair<int, QString>> edits{{9, "800"}, {12, "1300"}, {41, "7"}};
    for (const auto& [row, value] : edits) {
        QLineEdit* editor = openEditorByF2(w_->超级列表框1, row);
        QVERIFY2(editor, qPrintable(QStringLiteral("row %1").arg(row)));
        replaceText(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        // The first column shows the raw value padded to five digits, so 800 appears as 00800.
        // Waiting for it finishes one edit before the next row is opened.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(w_->超级列表框1->getCellText(row, 0)),
                                  value.rightJustified(5, QLatin1Char('0')), Slack);
    }
    // Also takes these lines out of the way: the comparison after the restore expects just the
    // writes made since.
    QCOMPARE(writesIn(sim_->takeLines()), (QStringList{"write 9 800", "write 12 1300", "write 41 7"}));

    // Restore through the open dialog, with automatic reading on.
    rig_->startAutoRead(QStringLiteral("1"));
    QSignalSpy opened(tool, &BackupTool::restoreDialogOpened);
    QTest::mouseClick(tool->restoreButton, Qt::LeftButton);
    // No wait here, unlike for the backup: nothing is read from the meter before the file is
    // chosen, so the dialog is there when the click returns.
    auto* open = w_->findChild<QFileDialog*>(QStringLiteral("restoreFileDialog"));
    QVERIFY(open && open->isVisible());
    chooseFile(open, path);
    static_cast<QDialog*>(open)->accept();
    QVERIFY(opened.wait(Slack));
    RestoreDialog* dialog = tool->restoreDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(!dialog->serialDiffers());
    // The file and the meter differ in the three edited registers, and just these start ticked. A
    // register that holds the file's value has nothing to write.
    for (int r = 0; r < 42; ++r)
        QCOMPARE(dialog->isTicked(r), r == 9 || r == 12 || r == 41);

    WriteRequests requests(w_);
    QSignalSpy finished(dialog, &RestoreDialog::runFinished);
    dialog->findChild<QPushButton*>(QStringLiteral("写入"))->click();
    // Checked straight after the click: the run must stop the automatic reading and lock the table
    // before it returns to the event loop, or a timer or an edit could put a request between a
    // write and its read-back.
    QCOMPARE(w_->时钟2->period(), 0);
    QVERIFY(!w_->超级列表框1->isEnabled());
    QVERIFY(finished.wait(60000));
    QCOMPARE(requests.registers, (QList<int>{9, 12, 41}));
    for (int r : {9, 12, 41})
        QVERIFY2(dialog->resultText(r).startsWith(QStringLiteral("已写入并核对")), qPrintable(dialog->resultText(r)));
    QCOMPARE(dialog->findChild<QProgressBar*>(QStringLiteral("restoreProgress"))->value(), 3);
    // Automatic reading resumes with the period it had, 1 second given as "1" above and held as
    // 1000 milliseconds.
    QCOMPARE(w_->时钟2->period(), 1000);
    QVERIFY(w_->超级列表框1->isEnabled());

    // The meter holds the backed-up settings again.
    QCOMPARE(writesIn(sim_->takeLines()), (QStringList{"write 9 1000", "write 12 1460", "write 41 0"}));
    // The count is taken after the run, so waiting for it to grow gives a read that is certainly
    // later than the last write. Automatic reading supplies it.
    const int readsAfter = int(sim_->dumpedReads().size());
    QTRY_VERIFY_WITH_TIMEOUT(int(sim_->dumpedReads().size()) > readsAfter, Slack);
    const RegisterValues now = sim_->dumpedReads().back();
    // A chosen list rather than all 42 registers; it holds the three that were edited and others
    // that should have been left alone.
    for (int r : {9, 10, 12, 13, 14, 15, 16, 17, 20, 21, 22, 24, 25, 26, 27, 40, 41})
        QCOMPARE(now[std::size_t(r)], backedUp[std::size_t(r)]);
}

void TestBackupRestore::suggestedNameInTheWindowsLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("serial");
    QTest::newRow("Chinese") << false << QStringLiteral("2021年9月28日-3-01234");
    // The English serial reads "2021-09 day 28 #3 01234" in the window. In a file name its spaces
    // and the # give way to single hyphens.
    QTest::newRow("English") << true << QStringLiteral("2021-09-day-28-3-01234");
}

void TestBackupRestore::suggestedNameInTheWindowsLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, serial);
    QVERIFY(startMeter({"--frozen"}));
    if (english)
        w_->languageButton->click();
    // Also checks the Chinese row, which would otherwise pass or fail by whatever an earlier case
    // had left behind.
    QCOMPARE(Language::isEnglish(), english);
    BackupTool* tool = toolOf(w_);
    QTest::mouseClick(tool->backupButton, Qt::LeftButton);
    QFileDialog* save = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (save = w_->findChild<QFileDialog*>(QStringLiteral("backupFileDialog"))); }, Slack));
    const QString suggested = QFileInfo(save->selectedFiles().value(0)).fileName();
    const QRegularExpression name(QStringLiteral("^QRVL_PM2-") + QRegularExpression::escape(serial)
                                  + QStringLiteral("-\\d{8}-\\d{6}\\.csv$"));
    QVERIFY2(name.match(suggested).hasMatch(), qPrintable(suggested));
    // Closes the dialog without saving; the suggested name is all this case needs.
    save->reject();
    if (english)
        w_->languageButton->click();
    QVERIFY(!Language::isEnglish());
}

void TestBackupRestore::refusedFilesWriteNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    const QByteArray top = fileWith({{9, 900}});
    QTest::newRow("letter in a number") << top + "10,\"\",15O,\"\",0\r\n" << 4 << QStringLiteral("原始值不是整数");
    QTest::newRow("missing column") << top + "10,\"\",150\r\n" << 4
                                    << QStringLiteral("列数不足，需要地址、备注、原始值、显示值、写入上限五列");
    QTest::newRow("duplicated address") << top + "10,\"\",150,\"\",0\r\n9,\"\",1,\"\",0\r\n" << 5
                                        << QStringLiteral("地址重复");
    QTest::newRow("address 42") << top + "42,\"\",1,\"\",0\r\n" << 4 << QStringLiteral("地址超出 0 到 41");
    QTest::newRow("empty file") << QByteArray() << 1 << QStringLiteral("文件是空的");
    // mid(3) drops the three bytes of the UTF-8 mark before the text is converted. The encoder
    // writes no mark of its own by default, so FF FE is put in front by hand.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE") + QByteArray(utf16(QString::fromUtf8(top.mid(3))))
                                          << 1 << QStringLiteral("文件是 UTF-16 编码（记事本的“Unicode”），请另存为 UTF-8");
    // top already begins with one mark, so this makes two.
    QTest::newRow("two UTF-8 marks") << QByteArray("\xEF\xBB\xBF") + top << 1
                                     << QStringLiteral("文件开头有不止一个字节顺序标记（BOM）");
    QTest::newRow("unclosed quote") << top + "10,\"a,150,\"\",0\r\n11,\"\",1,\"\",0\r\n" << 4
                                    << QStringLiteral("从这一行开始的引号没有闭合（带引号的单元格以引号结束，其中的引号要写成两个）");
}

void TestBackupRestore::refusedFilesWriteNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QVERIFY(startMeter({"--frozen", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("bad.csv"));
    writeFile(path, text);

    BackupTool* tool = toolOf(w_);
    WriteRequests requests(w_);
    tool->restoreFrom(path);
    // The window is new for each row, so the message is empty until this restore sets it.
    QTRY_VERIFY_WITH_TIMEOUT(!tool->lastMessage().isEmpty(), Slack);
    // Checked ahead of the full text so that a wrong line number fails with the message printed.
    QVERIFY2(tool->lastMessage().contains(QStringLiteral("第 %1 行").arg(line)), qPrintable(tool->lastMessage()));
    QCOMPARE(tool->lastMessage(), QStringLiteral("无法恢复：bad.csv 第 %1 行：%2。未写入任何寄存器。").arg(line).arg(reason));
    QVERIFY(tool->lastMessage().contains(QStringLiteral("未写入任何寄存器")));
    QVERIFY(!tool->restoreDialog());
    // Refused before the meter is even read.
    QTest::qWait(500);
    // The pause above gives a read started by mistake time to be announced; without it a count of
    // 0 would prove little.
    QCOMPARE(requests.reads, 0);
    QCOMPARE(requests.registers, QList<int>());
    QCOMPARE(writesIn(sim_->takeLines()), QStringList());
}

// A settings file chosen by name may be anything the name leads to.
void TestBackupRestore::filesThatAreNotFilesAreRefused_data()
{
    // Either an absolute path, which the case links to, or a word for what it builds. In each row
    // the restore is given the same name, settings.csv.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    const QString notRegular = QStringLiteral("不是普通文件");
    QTest::newRow("symlink to /dev/zero") << "/dev/zero" << notRegular;
    QTest::newRow("symlink to /dev/urandom") << "/dev/urandom" << notRegular;
    QTest::newRow("FIFO") << "fifo" << notRegular;
    QTest::newRow("folder") << "folder" << notRegular;
    QTest::newRow("dangling symlink") << "dangling" << QStringLiteral("找不到");
    // The file has 2^20 + 1 = 1048577 bytes, all line ends, so its size alone is the reason to
    // refuse it.
    QTest::newRow("one byte above the limit") << "big" << QStringLiteral("过大");
}

void TestBackupRestore::filesThatAreNotFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QVERIFY(startMeter({"--frozen", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("settings.csv"));
    if (kind.startsWith(QLatin1Char('/')))
        QVERIFY(QFile::link(kind, path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(folder_->filePath(QStringLiteral("gone.csv")), path));
    else
        writeFile(path, QByteArray((1 << 20) + 1, '\n'));

    // Opening a FIFO for reading waits for a writer. Should the restore do
    // that, this thread lets it go on after a while, and says so.
    std::atomic<bool> done{false};
    // Set if a reader was found waiting on the FIFO, which fails the case.
    std::atomic<bool> hadToRelease{false};
    // Polls 100 times at 100 ms, about 10 seconds. That is less than Slack, so a restore stuck in
    // open() is let go before the wait for its message runs out, and the case fails with a reason
    // instead of hanging.
    std::thread release([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The other kinds must not be opened for writing here: a device or a plain file would open
        // without any reader, and hadToRelease would be set for nothing.
        if (done || kind != QLatin1String("fifo"))
            return;
        // With O_NONBLOCK, opening a FIFO for writing succeeds if somebody has it open or is
        // waiting to open it for reading, and fails at once otherwise. Success releases the
        // waiting reader.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            hadToRelease = true;
            ::close(fd);
        }
    });

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    BackupTool* tool = toolOf(w_);
    WriteRequests requests(w_);
    QSignalSpy shown(tool, &BackupTool::messageShown);
    tool->restoreFrom(path);
    // Covers both a message shown during restoreFrom() and one that comes later from the event
    // loop.
    const bool messaged = shown.size() > 0 || shown.wait(Slack);
    // The thread is joined before the first check that can fail. QVERIFY returns from the
    // function, and destroying a std::thread that is still joinable ends the whole process.
    done = true;
    release.join();
    QVERIFY(messaged);
    QVERIFY(!hadToRelease);
    QVERIFY2(tool->lastMessage().contains(said) && tool->lastMessage().contains(QStringLiteral("未写入任何寄存器")),
             qPrintable(tool->lastMessage()));
    QVERIFY2(tool->lastMessage().contains(QStringLiteral("settings.csv")), qPrintable(tool->lastMessage()));
    rusage after{};
    // ru_maxrss is a high-water mark, so the difference shows how far this restore pushed the
    // peak, even if the memory has been freed since. The bound of 64 * 1024 kB is 64 MB, well
    // above what a file of the permitted size needs.
    getrusage(RUSAGE_SELF, &after);
    // The peak resident size, in kilobytes: reading a device unbounded grows it by gigabytes.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024,
             qPrintable(QStringLiteral("%1 kB more").arg(after.ru_maxrss - before.ru_maxrss)));
    if (kind == QLatin1String("fifo")) {
        // Nobody holds the FIFO open for reading, not even a thread still waiting on it.
        errno = 0;
        QCOMPARE(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK), -1);
        QCOMPARE(errno, ENXIO);
    }
    QVERIFY(!tool->restoreDialog());
    // After a refusal the operator must be able to choose another file.
    QVERIFY(tool->restoreButton->isEnabled());
    QTest::qWait(300);
    QCOMPARE(requests.reads, 0);
    QCOMPARE(writesIn(sim_->takeLines()), QStringList());
}

// The reading itself, which also runs when the file changed after it was looked at.
void TestBackupRestore::boundedRead_data()
{
    QTest::addColumn<QString>("path"); // relative: in the test's folder
    QTest::addColumn<qint64>("limit");
    // Carried as an int and compared as one, so the enum need not be registered as a meta-type.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("bytes");
    using Outcome = BackupTool::BoundedRead::Outcome;
    QTest::newRow("small file") << "small.csv" << qint64(100) << int(Outcome::Read) << QByteArray("0,\"\",1,\"\",50\r\n");
    // The text is 14 bytes long, CR and LF included. A file of exactly the limit is still read,
    // and the next row, with limit 13, is one byte over.
    QTest::newRow("file of the limit") << "small.csv" << qint64(14) << int(Outcome::Read) << QByteArray("0,\"\",1,\"\",50\r\n");
    QTest::newRow("one byte more than the limit") << "small.csv" << qint64(13) << int(Outcome::TooBig) << QByteArray();
    // Its size says 0: only what is read tells.
    QTest::newRow("/proc/self/maps") << "/proc/self/maps" << qint64(10) << int(Outcome::TooBig) << QByteArray();
    QTest::newRow("FIFO without a writer") << "fifo.csv" << qint64(100) << int(Outcome::NotRegular) << QByteArray();
    QTest::newRow("/dev/zero") << "/dev/zero" << qint64(100) << int(Outcome::NotRegular) << QByteArray();
    QTest::newRow("missing") << "missing.csv" << qint64(100) << int(Outcome::Failed) << QByteArray();
}

void TestBackupRestore::boundedRead()
{
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(int, outcome);
    QFETCH(QByteArray, bytes);
    // The small file and the FIFO are made for each row, whichever path the row reads. The missing
    // one is simply not created.
    writeFile(folder_->filePath(QStringLiteral("small.csv")), "0,\"\",1,\"\",50\r\n");
    QCOMPARE(::mkfifo(QFile::encodeName(folder_->filePath(QStringLiteral("fifo.csv"))).constData(), 0600), 0);
    const QString full = path.startsWith(QLatin1Char('/')) ? path : folder_->filePath(path);

    // A read that waits for the FIFO's writer is let go and fails the case.
    std::atomic<bool> done{false};
    std::atomic<bool> hadToRelease{false};
    // Unlike the thread in filesThatAreNotFilesAreRefused(), this one does not ask what the path
    // is: it gets as far as opening it just when the read has already taken about 10 seconds.
    std::thread release([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done)
            return;
        const int fd = ::open(QFile::encodeName(full).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            hadToRelease = true;
            ::close(fd);
        }
    });
    // A static function, so neither window nor meter is needed here.
    const BackupTool::BoundedRead read = BackupTool::readBounded(full, limit);
    done = true;
    release.join();
    QVERIFY(!hadToRelease);
    QCOMPARE(int(read.outcome), outcome);
    if (read.outcome == BackupTool::BoundedRead::Outcome::Read)
        QCOMPARE(read.bytes, bytes);
    // Reading goes one byte past the limit and stops: with limit 13 it holds 14 bytes. The extra
    // byte is how it tells a file that is too big from one that just fits, without trusting the
    // reported size.
    if (read.outcome == BackupTool::BoundedRead::Outcome::TooBig)
        QCOMPARE(read.bytes.size(), limit + 1);
    // The system's error number is passed on, so the caller can tell a missing file from other
    // failures.
    if (read.outcome == BackupTool::BoundedRead::Outcome::Failed)
        QCOMPARE(read.error, ENOENT);
}

void TestBackupRestore::silentMeterStopsTheRestore()
{
    // Its fourth answer to a read is its last: the read for the dialog, the
    // one before the first write, then the read-backs of registers 9 and 10.
    QVERIFY(startMeter({"--frozen", "--dump", "--silent-after", "4"}));
    const QString path = folder_->filePath(QStringLiteral("five.csv"));
    // Deliberately out of order. The writes are expected by ascending address: 9, 10, 12, 13, 41.
    writeFile(path, fileWith({{13, 1000}, {9, 900}, {41, 5}, {10, 150}, {12, 1300}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    WriteRequests requests(w_);
    QVERIFY(runRestore(dialog));

    QVERIFY2(dialog->resultText(9).startsWith(QStringLiteral("已写入并核对")), qPrintable(dialog->resultText(9)));
    QVERIFY2(dialog->resultText(10).startsWith(QStringLiteral("已写入并核对")), qPrintable(dialog->resultText(10)));
    QCOMPARE(dialog->resultText(12), QStringLiteral("失败：仪表无应答"));
    QCOMPARE(dialog->resultText(13), QStringLiteral("未尝试"));
    QCOMPARE(dialog->resultText(41), QStringLiteral("未尝试"));
    // Register 12 was sent but not carried out: it is in the window's requests and missing from
    // the simulator's lines below. Nothing is sent after it.
    QCOMPARE(requests.registers, (QList<int>{9, 10, 12}));
    QCOMPARE(writesIn(sim_->takeLines()), (QStringList{"write 9 900", "write 10 150"}));
    // The summary must name the register that failed and count the ones never reached, here 13 and
    // 41.
    const QString summary = dialog->findChild<QLabel*>(QStringLiteral("restoreSummary"))->text();
    QVERIFY2(summary.contains(QStringLiteral("寄存器 12")) && summary.contains(QStringLiteral("2 个未尝试")),
             qPrintable(summary));
}

void TestBackupRestore::readBackThatDiffersStops()
{
    // The voltage moves on before every read, so a value written to it does not stay.
    QVERIFY(startMeter({"--frozen", "--tick-every-read", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("voltage.csv"));
    // Register 3 comes before 9, so its failed read-back also shows whether the run goes on to the
    // next register.
    writeFile(path, fileWith({{3, 1}, {9, 900}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    QVERIFY(!dialog->isTicked(3));
    // Not ticked by default although the values differ, so the case has to ask for it.
    dialog->setTicked(3, true);
    WriteRequests requests(w_);
    QVERIFY(runRestore(dialog));
    // Only the start is compared, since the value read back depends on how many reads the
    // simulator has answered.
    QVERIFY2(dialog->resultText(3).startsWith(QStringLiteral("失败：写入 1，读回 ")), qPrintable(dialog->resultText(3)));
    QCOMPARE(dialog->resultText(9), QStringLiteral("未尝试"));
    QCOMPARE(requests.registers, (QList<int>{3}));
}

void TestBackupRestore::stopAfterTheRegisterUnderWay()
{
    QVERIFY(startMeter({"--frozen", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("four.csv"));
    writeFile(path, fileWith({{9, 900}, {10, 150}, {12, 1300}, {13, 1000}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    WriteRequests requests(w_);
    QSignalSpy finished(dialog, &RestoreDialog::runFinished);
    auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("停止"));
    // There is nothing to stop until a run is under way.
    QVERIFY(!stop->isEnabled());
    dialog->findChild<QPushButton*>(QStringLiteral("写入"))->click();
    QVERIFY(stop->isEnabled());
    // Presses Stop as soon as the first step starts. Register 9 must still be written and read
    // back, because breaking off between the two would leave its state unknown. Connecting after
    // the click relies on the first step being announced later, from the event loop.
    connect(dialog->run(), &RestoreRun::stepStarted, stop, &QPushButton::click);
    QVERIFY(finished.wait(60000));
    QVERIFY(dialog->resultText(9).startsWith(QStringLiteral("已写入并核对")));
    for (int r : {10, 12, 13})
        QCOMPARE(dialog->resultText(r), QStringLiteral("未尝试"));
    QCOMPARE(requests.registers, (QList<int>{9}));
    const QString summary = dialog->findChild<QLabel*>(QStringLiteral("restoreSummary"))->text();
    // Registers 10, 12 and 13 make the three that were not attempted.
    QVERIFY2(summary.contains(QStringLiteral("已停止，3 个未尝试")), qPrintable(summary));
}

void TestBackupRestore::deviceAddressLastAndFollowed()
{
    QVERIFY(startMeter({"--frozen", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("address.csv"));
    // Register 0 holds the device address and stands first in the file, yet it has to be written
    // last: once it changes, the meter answers at the new address.
    writeFile(path, fileWith({{0, 7}, {9, 900}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    QVERIFY(!dialog->isTicked(0));
    dialog->setTicked(0, true);
    WriteRequests requests(w_);
    int readsAtLastStep = -1;
    QSignalSpy finished(dialog, &RestoreDialog::runFinished);
    dialog->findChild<QPushButton*>(QStringLiteral("写入"))->click();
    // Overwritten after each step, so it ends up holding the number of reads made when the last
    // step was done. The final read of the table is measured against it.
    connect(dialog->run(), &RestoreRun::stepFinished, this, [&] { readsAtLastStep = requests.reads; });
    QVERIFY(finished.wait(60000));

    // The file's order is reversed: 9 goes out under the old address, then 0.
    QCOMPARE(requests.registers, (QList<int>{9, 0}));
    QVERIFY2(dialog->resultText(9).startsWith(QStringLiteral("已写入并核对")), qPrintable(dialog->resultText(9)));
    QVERIFY2(dialog->resultText(0).startsWith(QStringLiteral("已写入并核对")), qPrintable(dialog->resultText(0)));
    QCOMPARE(w_->设备ID->currentText(), QStringLiteral("7"));
    // The store keeps the position in the list, counted from 0, so address 7 is stored as 6. An
    // untouched address 1 is stored as 0, as refusedAddressKeepsTheDeviceId() checks.
    QCOMPARE(rig_->window->settingsStore().readSetting("Software\\QRVL_PM4\\Modbus_id"), std::string("6"));
    QCOMPARE(writesIn(sim_->takeLines()), (QStringList{"write 9 900", "write 0 7"}));
    // The table is read once more at the end, from the new address (the
    // request is announced once it is on the line, after the run has ended).
    QTRY_COMPARE_WITH_TIMEOUT(requests.reads, readsAtLastStep + 1, 5000);
    // Proves that the window itself now talks to the new address, not just that its box shows it.
    QCOMPARE(requests.lastReadAddress, 7);
}

void TestBackupRestore::refusedAddressKeepsTheDeviceId()
{
    QVERIFY(startMeter({"--frozen", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("zero.csv"));
    // The meter refuses address 0 with exception 03.
    writeFile(path, fileWith({{0, 0}, {9, 900}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    dialog->setTicked(0, true);
    QVERIFY(runRestore(dialog));
    QVERIFY(dialog->resultText(9).startsWith(QStringLiteral("已写入并核对")));
    // The meter did answer, with exception code 3, so the text differs from the one for a silent
    // meter.
    QCOMPARE(dialog->resultText(0), QStringLiteral("失败：仪表拒绝（异常码 3）"));
    // The window may follow the address just when the meter has accepted it. Switching on a
    // refused write would lose contact with a meter that is still at address 1.
    QCOMPARE(w_->设备ID->currentText(), QStringLiteral("1"));
    QCOMPARE(rig_->window->settingsStore().readSetting("Software\\QRVL_PM4\\Modbus_id"), std::string("0"));
    QCOMPARE(writesIn(sim_->takeLines()), (QStringList{"write 9 900"}));
}

void TestBackupRestore::defaultTicksAndWarnings()
{
    QVERIFY(startMeter({"--frozen"}));
    const QString path = folder_->filePath(QStringLiteral("ticks.csv"));
    // The frozen meter holds 9 = 1000, 10 = 144, 3 = 1248, 0 = 1, 23 = 10240,
    // 27 = 2, 33 = 32768, 41 = 0 and the serial 5385, 7171, 1234.
    writeFile(path, fileWith({{9, 1000}, {10, 150}, {3, 999}, {0, 2}, {23, 1}, {27, 1}, {33, 1}, {41, 5},
                              {38, 5385}, {39, 7171}, {40, 1234}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    // Two conditions decide: 10 and 41 differ from the meter and carry no caution. Register 9 and
    // the serial in 38 to 40 match the meter, and 0, 3, 23, 27 and 33 differ but come with a
    // caution, so the operator has to tick those.
    const QSet<int> ticked{10, 41};
    for (int r : {9, 10, 3, 0, 23, 27, 33, 41, 38, 39, 40})
        QVERIFY2(dialog->isTicked(r) == ticked.contains(r), qPrintable(QString::number(r)));
    QVERIFY(!dialog->serialDiffers());
    // isHidden() looks at the label's own state, so the result does not depend on whether the
    // dialog around it is on screen.
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("serialWarning"))->isHidden());

    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("restoreTable"));
    // The table has rows for the registers in the file, so a register must go through rowOf() to
    // find its row.
    const auto caution = [&](int r) { return table->item(dialog->rowOf(r), RestoreDialog::CautionColumn)->text(); };
    for (int r : {0, 23, 27, 33, 3})
        QVERIFY2(!caution(r).isEmpty(), qPrintable(QString::number(r)));
    for (int r : {9, 10, 41})
        QVERIFY(caution(r).isEmpty());
    // Now and file values as the table shows them.
    QCOMPARE(table->item(dialog->rowOf(10), RestoreDialog::NowColumn)->text(), QStringLiteral("14.4V"));
    // Register 10 has one decimal: the meter's 144 shows as 14.4V and the file's 150 as 15.0V.
    QCOMPARE(table->item(dialog->rowOf(10), RestoreDialog::FileColumn)->text(), QStringLiteral("15.0V"));
    // 5385 is 0x1509: the high byte 0x15 = 21 is the year 2021 and the low byte 9 the month.
    // Register 39 is built alike: 7171 = 0x1C03, day 28 and number 3.
    QCOMPARE(table->item(dialog->rowOf(38), RestoreDialog::FileColumn)->text(), QStringLiteral("2021年9月"));
}

void TestBackupRestore::differencesMarkedAndNowFollowsTheRun()
{
    QVERIFY(startMeter({"--frozen"}));
    const QString path = folder_->filePath(QStringLiteral("marks.csv"));
    // The frozen meter holds 9 = 1000, 10 = 144, 41 = 0.
    writeFile(path, fileWith({{9, 1000}, {10, 150}, {41, 5}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("restoreTable"));
    // A cell that is not marked has no background set at all, so asking whether the value is valid
    // avoids tying the case to a colour.
    const auto marked = [&](int r, int column) {
        return table->item(dialog->rowOf(r), column)->data(Qt::BackgroundRole).isValid();
    };
    for (int column : {RestoreDialog::NowColumn, RestoreDialog::FileColumn}) {
        QVERIFY(!marked(9, column));
        QVERIFY(marked(10, column));
        QVERIFY(marked(41, column));
    }
    // The file's value is also bold, so the difference does not rest on colour alone.
    QVERIFY(table->item(dialog->rowOf(10), RestoreDialog::FileColumn)->font().bold());
    QVERIFY(!table->item(dialog->rowOf(9), RestoreDialog::FileColumn)->font().bold());
    QCOMPARE(table->item(dialog->rowOf(10), RestoreDialog::NowColumn)->text(), QStringLiteral("14.4V"));

    QVERIFY(runRestore(dialog));
    QVERIFY2(dialog->resultText(10).startsWith(QStringLiteral("已写入并核对")), qPrintable(dialog->resultText(10)));
    // Written and verified: the meter holds the file's value now.
    QCOMPARE(table->item(dialog->rowOf(10), RestoreDialog::NowColumn)->text(), QStringLiteral("15.0V"));
    // The tooltip carries the raw value and has to follow the run together with the text.
    QCOMPARE(table->item(dialog->rowOf(10), RestoreDialog::NowColumn)->toolTip(), QStringLiteral("150"));
    // Register 41 has no unit and shows as five digits.
    QCOMPARE(table->item(dialog->rowOf(41), RestoreDialog::NowColumn)->text(), QStringLiteral("00005"));
    for (int r : {9, 10, 41})
        QVERIFY2(!marked(r, RestoreDialog::NowColumn), qPrintable(QString::number(r)));
}

void TestBackupRestore::tableLayoutKeepsTheRegisterInSight()
{
    // The three answers go to the dialog's read, the read before the first write and the read-back
    // of register 10. Register 0 is not ticked at first, so 12 is the write that gets no answer.
    QVERIFY(startMeter({"--frozen", "--silent-after", "3"}));
    const QString path = folder_->filePath(QStringLiteral("layout.csv"));
    writeFile(path, fileWith({{0, 2}, {10, 150}, {12, 1300}, {22, 7}, {41, 5}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("restoreTable"));
    // Register numbers as the main table writes them.
    QCOMPARE(table->item(dialog->rowOf(0), RestoreDialog::AddressColumn)->text(), QStringLiteral("0x0000"));
    QCOMPARE(table->item(dialog->rowOf(10), RestoreDialog::AddressColumn)->text(), QStringLiteral("0x000A"));
    QCOMPARE(table->item(dialog->rowOf(41), RestoreDialog::AddressColumn)->text(), QStringLiteral("0x0029"));
    // Every row one line high, whatever its remark or caution.
    for (int row = 1; row < table->rowCount(); ++row)
        QCOMPARE(table->rowHeight(row), table->rowHeight(0));

    // Two written, the third gets no answer: each result shows whole, with
    // the register's column still in sight.
    QVERIFY(runRestore(dialog));
    QVERIFY2(dialog->resultText(12).startsWith(QStringLiteral("失败")), qPrintable(dialog->resultText(12)));
    // Showing the result must not scroll the table sideways, which would push the register's
    // column out of view.
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    const QRect registerCell = table->visualItemRect(table->item(dialog->rowOf(12), RestoreDialog::AddressColumn));
    QVERIFY(table->viewport()->rect().contains(registerCell));
    const QFontMetrics metrics(table->font());
    for (int r : {10, 12, 22}) {
        const QTableWidgetItem* result = table->item(dialog->rowOf(r), RestoreDialog::ResultColumn);
        // The text has to be narrower than its column, otherwise the table would cut it short with
        // an ellipsis.
        QVERIFY2(metrics.horizontalAdvance(result->text()) < table->columnWidth(RestoreDialog::ResultColumn),
                 qPrintable(result->text()));
        QVERIFY(table->viewport()->rect().contains(table->visualItemRect(result)));
    }
    // Checked again because the results filled in by the run are the longest texts that could make
    // a row grow.
    for (int row = 1; row < table->rowCount(); ++row)
        QCOMPARE(table->rowHeight(row), table->rowHeight(0));
}

void TestBackupRestore::valuesInTheWindowsLanguage()
{
    QVERIFY(startMeter({"--frozen"}));
    const QString path = folder_->filePath(QStringLiteral("words.csv"));
    // Another meter's serial: 2021-10, day 5 #2, 04321.
    writeFile(path, fileWith({{20, 125}, {38, 0x150A}, {39, 0x0502}, {40, 4321}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("restoreTable"));
    auto* warning = dialog->findChild<QLabel*>(QStringLiteral("serialWarning"));
    // These read the table anew at each call, so the same lambda serves before and after a change
    // of language.
    const auto file = [&](int r) { return table->item(dialog->rowOf(r), RestoreDialog::FileColumn)->text(); };
    const auto now = [&](int r) { return table->item(dialog->rowOf(r), RestoreDialog::NowColumn)->text(); };
    // 125 seconds are 2 minutes and 5 seconds.
    QCOMPARE(file(20), QStringLiteral("2分5秒"));
    QCOMPARE(file(38), QStringLiteral("2021年10月"));
    QCOMPARE(now(38), QStringLiteral("2021年9月"));
    QVERIFY2(warning->text().contains(QStringLiteral("2021年10月5日:2 04321")), qPrintable(warning->text()));

    w_->languageButton->click();
    // The open dialog has to follow the window's language without being opened again. The wait
    // allows the texts to change after the click has returned.
    QTRY_COMPARE(file(20), QStringLiteral("2 min 5 s"));
    QCOMPARE(file(38), QStringLiteral("2021-10"));
    QCOMPARE(file(39), QStringLiteral("day 5 #2"));
    QCOMPARE(now(38), QStringLiteral("2021-09"));
    QCOMPARE(now(39), QStringLiteral("day 28 #3"));
    QVERIFY2(warning->text().contains(QStringLiteral("2021-10 day 5 #2 04321")), qPrintable(warning->text()));
    // The warning names both serials, the file's and the meter's, and both must change language.
    QVERIFY2(warning->text().contains(QStringLiteral("2021-09 day 28 #3 01234")), qPrintable(warning->text()));

    w_->languageButton->click();
    QTRY_COMPARE(file(20), QStringLiteral("2分5秒"));
    QCOMPARE(now(39), QStringLiteral("28日:3"));
}

void TestBackupRestore::otherMetersFileWarns()
{
    QVERIFY(startMeter({"--frozen"}));
    const QString path = folder_->filePath(QStringLiteral("other.csv"));
    // The first two serial registers match the meter and just the third differs, 4321 against
    // 1234. One differing part is enough to make it another meter.
    writeFile(path, fileWith({{9, 900}, {38, 5385}, {39, 7171}, {40, 4321}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    QVERIFY(dialog->serialDiffers());
    auto* warning = dialog->findChild<QLabel*>(QStringLiteral("serialWarning"));
    QVERIFY(!warning->isHidden());
    QVERIFY2(warning->text().contains(QStringLiteral("04321")) && warning->text().contains(QStringLiteral("01234")),
             qPrintable(warning->text()));
}

// The frozen meter's identity: IP 192.168.1.100 (35 = 0xC0A8, 36 = 0x0164),
// port 502, serial 5385, 7171, 1234.
void TestBackupRestore::identityIsNeverTickedAtFirst_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("notNamed");

    // The order matters: the rows below refer to these as all[0] for the serial, all[1] for the IP
    // address and all[2] for the port.
    const QStringList all{QStringLiteral("序列号（寄存器 38–40）"), QStringLiteral("IP 地址（寄存器 35–36）"),
                          QStringLiteral("IP 端口号（寄存器 37）")};
    QTest::newRow("another meter, every identity register differs")
        << fileWith({{9, 900}, {35, 0x0A00}, {36, 0x0102}, {37, 503}, {38, 5386}, {39, 7172}, {40, 4321}}) << true << all
        << QStringList{};
    QTest::newRow("another meter, same network settings")
        << fileWith({{9, 900}, {35, 0xC0A8}, {36, 0x0164}, {37, 502}, {38, 5385}, {39, 7171}, {40, 4321}}) << true
        << QStringList{all[0]} << QStringList{all[1], all[2]};
    // Without a serial the file cannot show which meter it came from, so a differing port is
    // enough for a warning.
    QTest::newRow("no serial in the file, another port")
        << fileWith({{9, 900}, {37, 503}}) << true << QStringList{all[2]} << QStringList{all[0], all[1]};
    // The same meter with its network settings changed since: no warning,
    // and still nothing of the identity ticked.
    QTest::newRow("this meter, another IP")
        << fileWith({{9, 900}, {35, 0x0A00}, {36, 0x0102}, {38, 5385}, {39, 7171}, {40, 1234}}) << false << QStringList{}
        << QStringList{};
}

void TestBackupRestore::identityIsNeverTickedAtFirst()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, warned);
    QFETCH(QStringList, named);
    QFETCH(QStringList, notNamed);
    QVERIFY(startMeter({"--frozen", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("identity.csv"));
    writeFile(path, text);
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    // Covers registers the row's file does not contain as well; those count as not ticked.
    for (int r = 35; r <= 40; ++r)
        QVERIFY2(!dialog->isTicked(r), qPrintable(QString::number(r)));
    // Guards against passing for the wrong reason: an ordinary setting in the same file must still
    // be ticked.
    QVERIFY(dialog->isTicked(9));

    auto* warning = dialog->findChild<QLabel*>(QStringLiteral("serialWarning"));
    QCOMPARE(!warning->isHidden(), warned);
    for (const QString& part : named)
        QVERIFY2(warning->text().contains(part), qPrintable(warning->text()));
    // A part that matches the meter must stay out of the warning, or it would draw attention to
    // something that will not change.
    for (const QString& part : notNamed)
        QVERIFY2(!warning->text().contains(part), qPrintable(warning->text()));

    // One click on 写入 leaves the meter's identity as it was.
    QVERIFY(runRestore(dialog));
    // Register 9 is the whole list, so no identity register was written even where the file held a
    // different value.
    QCOMPARE(writesIn(sim_->takeLines()), QStringList{"write 9 900"});
}

// Register limits from the register map: 0 takes at most 50, 12 at most
// 10000 (shown with two decimals, as 1460 shows as 14.60V), 27 at most 5.
void TestBackupRestore::clampedValuesShownBeforeWriting()
{
    QVERIFY(startMeter({"--frozen", "--dump"}));
    const QString path = folder_->filePath(QStringLiteral("limits.csv"));
    // All but register 9 are above their limits: 60 over 50, 20000 over 10000 and 9 over 5.
    writeFile(path, fileWith({{0, 60}, {9, 900}, {12, 20000}, {27, 9}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("restoreTable"));
    const auto caution = [&](int r) { return table->item(dialog->rowOf(r), RestoreDialog::CautionColumn)->text(); };

    // 20000 is cut to 10000, which reads as 100.00V with two decimals. The operator sees what will
    // be written before agreeing to it.
    QVERIFY2(caution(12).contains(QStringLiteral("将写入 100.00V（原始值 10000）")), qPrintable(caution(12)));
    // The closing bracket after the 5 makes sure that the number ends there.
    QVERIFY2(caution(27).contains(QStringLiteral("将写入")) && caution(27).contains(QStringLiteral("原始值 5）")),
             qPrintable(caution(27)));
    QVERIFY2(!caution(9).contains(QStringLiteral("将写入")), qPrintable(caution(9)));
    // The address is never written clamped: it says why and cannot be ticked.
    QVERIFY2(caution(0).contains(QStringLiteral("60")) && caution(0).contains(QStringLiteral("50"))
                 && caution(0).contains(QStringLiteral("不能写入")),
             qPrintable(caution(0)));
    QVERIFY(!caution(0).contains(QStringLiteral("将写入")));

    // The operator's way to tick: Space on the cell.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    table->setFocus();
    for (int r : {0, 27}) {
        // Space acts on the current cell, so the cell in the tick column has to be made current
        // first.
        table->setCurrentCell(dialog->rowOf(r), RestoreDialog::WriteColumn);
        QTest::keyClick(table, Qt::Key_Space);
    }
    // The same key press ticks 27 and leaves 0 alone. An address cut to 50 would move the meter to
    // an address nobody chose.
    QVERIFY(!dialog->isTicked(0));
    QVERIFY(dialog->isTicked(27));
    // Unticked again so that the run below writes just what was ticked at first.
    dialog->setTicked(27, false);

    // A value above its limit does not keep a register from being ticked at first; 12 goes out as
    // 10000.
    QVERIFY(dialog->isTicked(12));
    QVERIFY(runRestore(dialog));
    QCOMPARE(writesIn(sim_->takeLines()), (QStringList{"write 9 900", "write 12 10000"}));
    QCOMPARE(w_->设备ID->currentText(), QStringLiteral("1"));
}

void TestBackupRestore::silentMeterSavesNothing()
{
    QVERIFY(startMeter({"--silent"}));
    BackupTool* tool = toolOf(w_);
    QSignalSpy shown(tool, &BackupTool::messageShown);
    QTest::mouseClick(tool->backupButton, Qt::LeftButton);
    // Disabled while the read is under way, so a second click cannot start another backup, and
    // enabled again once the failure has been reported.
    QVERIFY(!tool->backupButton->isEnabled());
    QVERIFY(shown.wait(Slack));
    QCOMPARE(tool->lastMessage(), QStringLiteral("备份失败：仪表无应答，没有保存文件。"));
    // The save dialog comes after a successful read, so a silent meter must not lead the operator
    // to choose a name for nothing.
    QVERIFY(!w_->findChild<QFileDialog*>(QStringLiteral("backupFileDialog")));
    QVERIFY(tool->backupButton->isEnabled());
    // Folders are listed too: not even the log folder may have been created.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void TestBackupRestore::meterSilentBeforeTheFirstWrite()
{
    // It answers the read for the dialog and then nothing.
    QVERIFY(startMeter({"--frozen", "--dump", "--silent-after", "1"}));
    const QString path = folder_->filePath(QStringLiteral("late.csv"));
    writeFile(path, fileWith({{9, 900}, {10, 150}}));
    RestoreDialog* dialog = openRestore(path);
    QVERIFY(dialog);
    WriteRequests requests(w_);
    // The run reads the meter once more before its first write. That read gets no answer, and the
    // run still ends with runFinished instead of leaving the dialog waiting.
    QVERIFY(runRestore(dialog));
    QCOMPARE(requests.registers, QList<int>());
    QCOMPARE(dialog->resultText(9), QStringLiteral("未尝试"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("restoreSummary"))->text(),
             QStringLiteral("仪表无应答，未写入任何寄存器。"));
}

void TestBackupRestore::failedSaveLeavesNoFile()
{
    QVERIFY(startMeter({"--frozen"}));
    BackupTool* tool = toolOf(w_);
    tool->backUp();
    QFileDialog* save = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (save = w_->findChild<QFileDialog*>(QStringLiteral("backupFileDialog"))); }, Slack));
    const QString path = folder_->filePath(QStringLiteral("backups/full.csv"));
    chooseFile(save, path);
    {
        // 512 bytes are far too few for 42 rows. The limit stays in force until the message
        // appears, as the save need not be over when accept() returns.
        FileSizeLimit limit(512);
        static_cast<QDialog*>(save)->accept();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->lastMessage().isEmpty(), Slack);
    }
    QVERIFY2(tool->lastMessage().startsWith(QStringLiteral("备份失败")), qPrintable(tool->lastMessage()));
    QCOMPARE(tool->lastMessage(), QStringLiteral("备份失败：%1 无法保存（文件超出系统允许的大小）。").arg(path));
    QVERIFY(!QFile::exists(path));
    // Hidden files are listed as well, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(QDir(folder_->filePath(QStringLiteral("backups"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The cause in the window's language, not the system's text.
void TestBackupRestore::failedSaveSaysWhy_data()
{
    QTest::addColumn<QString>("name"); // in the temporary folder
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("sizeLimit"); // bytes, 0 for none

    QTest::newRow("folder missing") << "missing/b.csv" << "文件夹不存在" << 0;
    // plain is an ordinary file made by the case, so nothing can be created below it. The operator
    // is told the same as for a missing folder.
    QTest::newRow("a file where the folder should be") << "plain/b.csv" << "文件夹不存在" << 0;
    QTest::newRow("folder without write permission") << "locked/b.csv" << "没有权限" << 0;
    QTest::newRow("file size limit") << "b.csv" << "文件超出系统允许的大小" << 1000;
}

void TestBackupRestore::failedSaveSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, cause);
    QFETCH(int, sizeLimit);
    writeFile(folder_->filePath(QStringLiteral("plain")), "x");
    QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("locked")));
    // Read and search permission without write: the folder can be entered, but no file can be
    // created in it.
    QVERIFY(QFile::setPermissions(folder_->filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
    // Root may write there regardless, and the save would succeed.
    if (name.startsWith(QLatin1String("locked/")) && geteuid() == 0)
        QSKIP("permissions do not apply to root");
    QVERIFY(startMeter({"--frozen"}));
    BackupTool* tool = toolOf(w_);
    const QString path = folder_->filePath(name);
    {
        // Empty in the rows without a limit. Where there is one, it ends with the block, before
        // the checks print anything.
        std::optional<FileSizeLimit> limit;
        if (sizeLimit > 0)
            limit.emplace(rlim_t(sizeLimit));
        tool->saveBackupTo(path);
    }
    // The message is there as soon as saveBackupTo() returns, so no wait is needed.
    QCOMPARE(tool->lastMessage(), QStringLiteral("备份失败：%1 无法保存（%2）。").arg(path, cause));
    QVERIFY(!QFile::exists(path));
    // Gives the write permission back before the temporary folder is removed in cleanup().
    QFile::setPermissions(folder_->filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A save puts a new file in place by renaming it over the old one; over a
// pipe or a device, or a link to one, that would replace the node itself.
void TestBackupRestore::saveNeverReplacesWhatIsNoFile_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("a FIFO") << false;
    QTest::newRow("a .csv link to a FIFO") << true;
}

void TestBackupRestore::saveNeverReplacesWhatIsNoFile()
{
    QFETCH(bool, throughLink);
    const QString fifo = folder_->filePath(QStringLiteral("pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // The link ends in .csv, so its name looks like that of an ordinary settings file; what it
    // leads to has to decide.
    const QString target = throughLink ? folder_->filePath(QStringLiteral("link.csv")) : fifo;
    if (throughLink)
        QVERIFY(QFile::link(fifo, target));
    int error = 0;
    QString errorText;
    QVERIFY(!BackupTool::saveFile(target, QByteArray("0,x,1,1,1\r\n"), error, errorText));
    QVERIFY(!errorText.isEmpty());
    struct stat status {};
    // Looks at the FIFO's own path, not at the target: in both rows the pipe itself must have
    // survived the attempt.
    QVERIFY(::stat(QFile::encodeName(fifo).constData(), &status) == 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    // A rename over the target would have put a regular file where the link was.
    if (throughLink)
        QVERIFY(QFileInfo(target).isSymLink());
}

void TestBackupRestore::savedFileIsWholeOrAbsent()
{
    const QString path = folder_->filePath(QStringLiteral("keep.csv"));
    writeFile(path, "old contents");
    // 65536 bytes, sixteen times the limit set below.
    const QByteArray big(64 * 1024, 'x');
    int error = 0;
    QString errorText;
    {
        FileSizeLimit limit(4096);
        // One save a little over the limit and one far over it. Buffered output may report a
        // failure at the final flush instead of during the write, and both must leave the old file
        // as it was.
        QVERIFY(!BackupTool::saveFile(path, big.left(6000), error, errorText));
        QCOMPARE(error, EFBIG);
        QVERIFY(!BackupTool::saveFile(path, big, error, errorText));
    }
    QCOMPARE(error, EFBIG);
    QVERIFY(!errorText.isEmpty());
    QCOMPARE(readAll(path), QByteArray("old contents"));
    // The old file is the only entry, hidden ones included, so neither failed save left a partial
    // file beside it.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.csv"});

    // With the limit lifted the same data replaces the old contents completely, which shows that
    // the limit alone caused the failures.
    QVERIFY(BackupTool::saveFile(path, big, error, errorText));
    QCOMPARE(readAll(path), big);
}

int main(int argc, char** argv)
{
    // Has to come before anything opens the settings: startMeter() clears them, and without this
    // it would clear those of the person running the tests.
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    // Makes the pointer type known to the meta-type system, which QSignalSpy needs to record a
    // signal argument of that type.
    qRegisterMetaType<RestoreDialog*>();
    // Declared after the application, so it is destroyed before it, as widgets it might still hold
    // require.
    TestBackupRestore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backuprestore.moc"
