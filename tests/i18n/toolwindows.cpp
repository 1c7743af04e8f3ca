/*
 * Drives the program into a state where the tool windows are open together and hands them out for
 * checking. The constructor loads the peer and the configuration, then builds the console; openAll
 * connects, takes a reading and works through the windows by their buttons; windows() afterwards
 * picks the open ones by object name. The order in openAll matters, since the trend needs a
 * reading and the finder's refusal needs the port already held.
 */
#include "toolwindows.h"

#include "backup/backuptool.h"
#include "backup/restoredialog.h"
#include "finder/finderdialog.h"
#include "monitor/linkmonitor.h"
#include "monitor/monitorwindow.h"
#include "serial/serialchannel.h"
#include "console/registerlist.h"
#include "trend/trendcontrols.h"
#include "trend/trendwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Generous: a loaded two-core machine may take seconds for what takes milliseconds here.
constexpr int Slack = 20000;

// Returns void because QVERIFY and QCOMPARE leave the function they stand in with a plain return.
// Earlier content of the file is dropped.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A settings file with these registers, as a backup writes it.
QByteArray fileWith(const std::vector<std::pair<int, int>>& registers)
{
    // The text starts with a UTF-8 byte order mark, a comment line and the header row. The pair
    // {12, 1200} then becomes 12,"",1200,"",0 with remark and shown value left empty.
    QByteArray text = "\xEF\xBB\xBF# by hand\r\n\"地址\",\"备注\",\"原始值\",\"显示值\",\"写入上限\"\r\n";
    for (const auto& [address, value] : registers)
        text += QByteArray::number(address) + ",\"\"," + QByteArray::number(value) + ",\"\",0\r\n";
    return text;
}

// Hidden children of the same name are passed over, so one left from an earlier opening is not
// taken for the present one. Null while none shows, which lets the QTRY macros poll it.
template <typename W>
W* shownChild(QWidget* parent, const QString& name)
{
    for (W* w : parent->findChildren<W*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

} // namespace

QStringList toolWindowNames()
{
    // Both the filter of windows() and the checklist that ends openAll: a name added here needs a
    // step there that opens the window.
    return {"trendWindow", "monitorWindow", "finderDialog", "restoreDialog", "backupMessage", "restoreFileDialog",
            "backupFileDialog"};
}

ToolWindowsRun::ToolWindowsRun(const QString& language)
{
    // Registers 38 to 40 differ from those in the file restored later (0x1507 here, 0x1508 there),
    // as they would for a file of another meter.
    peer.setRegister(3, 1234);
    peer.setRegister(12, 1000);
    peer.setRegister(13, 500);
    peer.setRegister(38, 0x1507);
    peer.setRegister(39, 0x0102);
    peer.setRegister(40, 7);
    TemporaryConfig::reset({{"ports/COM1", peer.devicePath()},
                            {"language", language},
                            {"logFolder", folder.filePath(QStringLiteral("files"))}});
    console = std::make_unique<Console>();
}

void ToolWindowsRun::openAll()
{
    QVERIFY(peer.isValid());
    QVERIFY(folder.isValid());
    QVERIFY(console->ready());
    MainWindow* w = mainWindow();
    // The log folder named in the configuration; it can be made only once folder is known to be
    // valid.
    QDir().mkpath(folder.filePath(QStringLiteral("files")));

    // Connected, with a table and a reading in the trend's history.
    w->联机按钮->click();
    QVERIFY(w->端口1->isOpen());
    w->读取数据->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, Slack);
    QTRY_VERIFY_WITH_TIMEOUT(!w->trendControls->history().empty(), Slack);

    w->trendControls->button->click();
    QVERIFY(w->trendControls->window() && w->trendControls->window()->isVisible());
    w->linkMonitor->button()->click();
    QVERIFY(shownChild<MonitorWindow>(w, QStringLiteral("monitorWindow")));

    w->findMeterButton->click();
    FinderDialog* finder = w->finder();
    QVERIFY(finder && finder->isVisible());
    // The only port ticked is the one the window holds: the search says so and does not start.
    finder->selectOnly(peer.devicePath());
    finder->startButton->click();
    QVERIFY(!finder->scanner().isRunning());
    QVERIFY(!finder->status->text().isEmpty());

    auto* tool = w->findChild<BackupTool*>(QStringLiteral("backupTool"));
    QVERIFY(tool);
    const QString good = folder.filePath(QStringLiteral("other-meter.csv"));
    writeFile(good, fileWith({{0, 1}, {3, 500}, {12, 1200}, {13, 20000}, {23, 100}, {27, 2}, {38, 0x1508},
                              {39, 0x0203}, {40, 9}}));
    const QString broken = folder.filePath(QStringLiteral("broken.csv"));
    // One good row, then a row whose address is "x" instead of a number.
    writeFile(broken, fileWith({{0, 1}}) + "x,\"\",5,\"\",0\r\n");

    // Waits for the file dialog, types the path and accepts. QFileDialog::accept is protected, so
    // the call goes through QDialog, where it is public; being virtual it still runs the file
    // dialog's version. A failed check leaves only this lambda, hence the currentTestFailed()
    // tests after the calls.
    const auto choose = [&](const QString& path) {
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownChild<QFileDialog>(w, QStringLiteral("restoreFileDialog"))), Slack);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    };

    QSignalSpy opened(tool, &BackupTool::restoreDialogOpened);
    tool->restoreButton->click();
    choose(good);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(opened.wait(Slack));
    RestoreDialog* restore = tool->restoreDialog();
    QVERIFY(restore && restore->isVisible());
    QVERIFY(restore->serialDiffers());
    QVERIFY(restore->isTicked(12) && restore->isTicked(13));
    QSignalSpy finished(restore, &RestoreDialog::runFinished);
    restore->findChild<QPushButton*>(QStringLiteral("写入"))->click();
    QVERIFY(finished.wait(60000));
    QVERIFY(!restore->resultText(13).isEmpty());

    // A broken file is refused with a message; the dialog above stays.
    tool->restoreButton->click();
    choose(broken);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(shownChild<QMessageBox>(w, QStringLiteral("backupMessage")), Slack);

    // Both file dialogs left open.
    tool->restoreButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownChild<QFileDialog>(w, QStringLiteral("restoreFileDialog")), Slack);
    tool->backupButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownChild<QFileDialog>(w, QStringLiteral("backupFileDialog")), Slack);

    QStringList names;
    for (QWidget* window : windows())
        names << window->objectName();
    for (const QString& name : toolWindowNames())
        QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" not open: ") + names.join(QLatin1Char(' '))));
}

QList<QWidget*> ToolWindowsRun::windows() const
{
    // Filtering by name keeps out other top-level widgets such as popups. The order is the one Qt
    // lists them in, not the order of opening.
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != mainWindow() && w->isVisible() && toolWindowNames().contains(w->objectName()))
            shown << w;
    return shown;
}
