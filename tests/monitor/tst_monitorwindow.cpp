// The traffic monitor and the link counters in the real window, against the
// simulated meter on a pseudo-terminal paced like a real line.

#include "faultrig.h"
#include "windowrig.h"
#include "linekinds.h"

#include "console/lampwidget.h"
#include "monitor/framedescription.h"
#include "monitor/linkmonitor.h"
#include "monitor/monitorwindow.h"
#include "monitor/trafficmodel.h"
#include "monitor/windowplacement.h"
#include "link/linetime.h"
#include "serial/statuslamp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {


// The rate must be one the combo box lists: findText gives -1 for any other, and
// setCurrentIndex(-1) would leave no rate selected.
void selectBaud(MainWindow* w, int baud)
{
    w->波特率->setCurrentIndex(w->波特率->findText(QString::number(baud)));
}

// Every text the view shows, all columns, all rows.
QString viewText(const TrafficModel& model)
{
    QStringList all;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int col = 0; col < model.columnCount(); ++col)
            all << model.data(model.index(row, col)).toString();
    // Cells are parted by a line break, so a search for a phrase cannot match across the end of
    // one cell and the start of the next.
    return all.join('\n');
}

} // namespace

// QtTest runs the private slots in this order and calls each _data slot to fill the table for the
// slot of the same name. Each test that needs a window builds its own simulator and rig, so no
// counts or lines carry over from one test or row to the next.
class TestMonitorWindow : public QObject {
    Q_OBJECT
private slots:
    void stripAndWindow();
    void countersKeepTheirTextInView();
    void groupingOnTheLine_data();
    void groupingOnTheLine();
    void passwordNeverInClear();
    void counters_data();
    void counters();
    void filterPauseClear();
    void placedBesideTheMainWindow_data();
    void placedBesideTheMainWindow();
};

void TestMonitorWindow::stripAndWindow()
{
    // The simulator is declared before the rig because the rig needs its device name. Locals are
    // destroyed in reverse, so the window also goes before the meter it talks to.
    MeterSim sim({"--frozen"});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    auto* button = w->toolStrip->findChild<QPushButton*>(QStringLiteral("monitorButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("通讯监视"));
    QCOMPARE(button->accessibleName(), button->text());
    auto* counters = w->toolStrip->findChild<QLabel*>(QStringLiteral("linkCounters"));
    QVERIFY(counters);
    QCOMPARE(counters->text(), QStringLiteral("发 0 收 0 错 0 超时 0"));

    // The button before the stretch, the counters after it, at the far right.
    const int buttonAt = w->toolStripLayout->indexOf(button);
    const int countersAt = w->toolStripLayout->indexOf(counters);
    int stretchAt = -1;
    // Only spacers give a non-null spacerItem(), and the last one found wins. Without a stretch
    // the index stays -1 and the check on the button's place below fails.
    for (int i = 0; i < w->toolStripLayout->count(); ++i)
        if (w->toolStripLayout->itemAt(i)->spacerItem())
            stretchAt = i;
    QVERIFY(buttonAt >= 0 && buttonAt < stretchAt);
    QCOMPARE(countersAt, w->toolStripLayout->count() - 1);
    QVERIFY(countersAt > stretchAt);
    QVERIFY(counters->geometry().right() <= w->toolStrip->width());
    QVERIFY(counters->width() >= counters->sizeHint().width());

    // The window is made on demand: the pointer is null until the first click on the button.
    QVERIFY(!w->linkMonitor->monitorWindow());
    QTest::mouseClick(button, Qt::LeftButton);
    MonitorWindow* monitor = w->linkMonitor->monitorWindow();
    QVERIFY(monitor);
    QVERIFY(monitor->isVisible());
    QVERIFY(!monitor->isModal());
    QCOMPARE(monitor->windowTitle(), QStringLiteral("通讯监视"));
    // Naming the base class as the element type lets pointers to different button classes share
    // one list.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{monitor->errorsOnlyBox, monitor->pauseButton,
                                                                      monitor->clearButton, monitor->saveButton}) {
        QVERIFY(!b->objectName().isEmpty());
        QCOMPARE(b->accessibleName(), b->text());
    }
    QCOMPARE(monitor->errorsOnlyBox->text(), QStringLiteral("只看错误"));
    QCOMPARE(monitor->pauseButton->text(), QStringLiteral("暂停"));
    QCOMPARE(monitor->clearButton->text(), QStringLiteral("清除"));
    QCOMPARE(monitor->saveButton->text(), QStringLiteral("保存"));
    // At its first size the meaning has the most room, and the bytes a line
    // shows still fit theirs.
    const QTableView* view = monitor->view;
    QVERIFY(view->columnWidth(TrafficModel::DescriptionColumn) > view->columnWidth(TrafficModel::BytesColumn));
    QVERIFY(view->columnWidth(TrafficModel::DescriptionColumn) >= 380);
    // Each byte takes three characters, two digits and a blank, so this measures a full row of
    // ShownBytes bytes in the view's own font.
    QVERIFY(view->fontMetrics().horizontalAdvance(QStringLiteral("DD ").repeated(qsizetype(TrafficModel::ShownBytes)))
            < view->columnWidth(TrafficModel::BytesColumn));

    // The main window still takes clicks while the monitor is open.
    QVERIFY(rig.connectMeter());
    QTest::mouseClick(w->读取数据, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->linkMonitor->counters().rendered, std::uint64_t(1), 5000);

    // Closing must only hide the window. The pointer kept here is used again below, and the second
    // click has to bring back the same object, not build another.
    monitor->close();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(w->linkMonitor->monitorWindow(), monitor);
    QVERIFY(monitor->isVisible());
}

// In the paused rows the 44 bytes of the head and the 45 of the rest make up the 89 of a whole
// reply: 3 of header, 84 of data and 2 of CRC. The last line answers the third read; it comes only
// after the rest of the second reply and is still rendered, although that read had already been
// reported as unanswered.
void TestMonitorWindow::groupingOnTheLine_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("readDuringPause");
    QTest::addColumn<QStringList>("lines");
    // The rest comes 2.5 s after the head: the read sent in between waits in vain.
    const QStringList paused{"read request 8", "read reply 89 rendered", "read request 8", "incomplete 44",
                             "read request 8", "no answer", "rest, joined good 45", "read reply 89 rendered"};
    const QStringList garbage{"read request 8", "read reply 89 rendered", "read request 8", "stray 7",
                              "read reply 89 rendered"};
    // Two rates by two faults make four rows. At 10 bits a character a reply of 89 bytes takes
    // about 93 ms at 9600 baud and about 8 ms at 115200.
    for (int baud : {9600, 115200}) {
        QTest::addRow("%d, paused mid-frame", baud) << baud << QStringList{"--pause-mid-frame", "2500"} << true << paused;
        QTest::addRow("%d, 7 garbage bytes before", baud) << baud << QStringList{"--garbage-before", "7"} << false << garbage;
    }
}

// Every second reply is spoiled; the first renders.
void TestMonitorWindow::groupingOnTheLine()
{
    QFETCH(int, baud);
    QFETCH(QStringList, options);
    QFETCH(bool, readDuringPause);
    QFETCH(QStringList, lines);

    MeterSim sim(QStringList{"--frozen", "--seed", "1", "--baud", QString::number(baud), "--fault-every", "2"} + options);
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    // The window gets the same rate the simulator was started with, and gets it before connecting.
    selectBaud(w, baud);
    QVERIFY(rig.connectMeter());
    w->linkMonitor->openMonitor();
    MonitorWindow* monitor = w->linkMonitor->monitorWindow();
    // This has to be a reference: the waits below evaluate the counts again and again, and a copy
    // would stay at its first values until they time out.
    const LinkCounters& counts = w->linkMonitor->counters();
    TrafficCapture& capture = w->linkMonitor->capture();

    // The first read has to be finished before the second goes out, so that the spoiled reply,
    // every second one, belongs to the second read.
    w->readRegisters();
    QTRY_COMPARE_WITH_TIMEOUT(counts.rendered, std::uint64_t(1), 5000);
    w->readRegisters();
    // Pending bytes are those not yet made into a line. The head is therefore awaited there first,
    // and only then given the quiet time that turns it into a line of its own.
    if (readDuringPause) {
        // The head of the reply arrived and the meter pauses: the operator reads again.
        QTRY_VERIFY_WITH_TIMEOUT(capture.pendingBytes() >= 44, 5000);
        // The open monitor shows the head once it has been quiet a while.
        QTest::qWait(MonitorWindow::QuietMs + 2 * MonitorWindow::RefreshMs);
        QCOMPARE(joinedLineKinds(capture).constLast(), QStringLiteral("incomplete 44"));
        // A reply that has merely stalled must not change the lamp.
        QVERIFY(w->外形框1->colour() == LampGreen);
        w->readRegisters();
    }
    // With garbage this is the second read's own answer. With the pause it is the third read's,
    // which is why the limit is well above the 2500 ms the meter stalls.
    QTRY_COMPARE_WITH_TIMEOUT(counts.rendered, std::uint64_t(2), 8000);
    // A refresh may fall just before the quiet time is over, so two refresh periods are added to
    // be sure that one falls after it.
    QTest::qWait(MonitorWindow::QuietMs + 2 * MonitorWindow::RefreshMs);
    // Joined into one string, a failure prints the whole sequence of lines and not just the first
    // entry that differs.
    QCOMPARE(joinedLineKinds(capture).join(" / "), lines.join(" / "));
    // The view shows the same lines, worded.
    QCOMPARE(monitor->model()->rowCount(), int(capture.frames().size()));
    const QString shown = viewText(*monitor->model());
    // The exact words where the simulated meter did not stall in a piece.
    const bool whole = lineKinds(capture) == joinedLineKinds(capture);
    // If the simulator stalled inside a piece, that piece is spread over several lines and its
    // byte counts vary, so only the fixed start of the wording is checked.
    if (readDuringPause) {
        QVERIFY2(shown.contains(whole ? QStringLiteral("不完整的应答：44 字节（应为 89 字节）") : QStringLiteral("不完整的应答：")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(whole ? QStringLiteral("不完整应答的其余部分：45 字节，与前段合起来 CRC 正确")
                                      : QStringLiteral("不完整应答的其余部分：")),
                 qPrintable(shown));
    } else {
        QVERIFY2(shown.contains(whole ? QStringLiteral("杂散字节：7 字节") : QStringLiteral("杂散字节：")), qPrintable(shown));
    }
    // The request carries the register count as 0x002A, which is 42; at two bytes a register that
    // gives the 84 data bytes of the reply.
    QVERIFY(shown.contains(QStringLiteral("读请求：设备 1，寄存器 0x0000 ×42")));
    QVERIFY(shown.contains(QStringLiteral("读应答：设备 1，84 字节数据，CRC 正确")));
}

// The password is looked for in each place it could surface: the view, the saved file and the
// bytes kept in the capture, as text and, in the first two, also as hex.
void TestMonitorWindow::passwordNeverInClear()
{
    MeterSim sim({"--frozen"});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QVERIFY(rig.connectMeter());
    w->linkMonitor->openMonitor();
    MonitorWindow* monitor = w->linkMonitor->monitorWindow();
    const QString password = w->密码框->text();
    // A very short password could turn up by chance in a time or among the hex bytes, and the
    // searches below would then fail for no reason.
    QVERIFY(password.size() >= 4);
    w->onSendPassword();
    QTRY_COMPARE_WITH_TIMEOUT(w->linkMonitor->counters().rendered, std::uint64_t(1), 5000);
    // Refreshing by hand brings the view up to date now, without waiting for its timer.
    monitor->refresh();

    const QString shown = viewText(*monitor->model());
    QVERIFY2(shown.contains(QStringLiteral("pwd=****")), qPrintable(shown));
    QVERIFY2(!shown.contains(password), qPrintable(shown));
    // This is the password as the bytes column would spell it, in upper case with blanks between:
    // "1234" would read "31 32 33 34".
    const QByteArray passwordHex = password.toLatin1().toHex(' ').toUpper();
    QVERIFY2(!shown.contains(QString::fromLatin1(passwordHex)), qPrintable(shown));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("traffic.txt"));
    QVERIFY(monitor->saveTo(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    const QString text = QString::fromUtf8(saved);
    QVERIFY2(text.contains(QStringLiteral("pwd=****")), saved.constData());
    // 70 77 64 3D is "pwd=" in ASCII. The mask has a fixed four stars, so the saved line does not
    // tell how long the password is.
    QVERIFY2(text.contains(QStringLiteral("70 77 64 3D ****")), saved.constData());
    QVERIFY(!saved.contains(password.toLatin1()));
    QVERIFY(!saved.contains(passwordHex));
    // One line per frame after the header, the same five columns.
    const QStringList savedLines = text.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(savedLines.size(), 1 + int(w->linkMonitor->capture().frames().size()));
    // Four tabs part five columns. A tab inside a description would break this, and with it any
    // program that reads the file by columns.
    for (const QString& line : savedLines)
        QCOMPARE(line.count('\t'), 4);
    QCOMPARE(savedLines.first(), QStringLiteral("时间\t方向\t设备\t字节\t说明"));

    // Masking on display would not be enough: the stored frames must not hold the password either,
    // since the view and the file are both made from them.
    for (const TrafficFramePtr& f : w->linkMonitor->capture().frames()) {
        const QByteArray bytes(reinterpret_cast<const char*>(f->bytes.data()), qsizetype(f->bytes.size()));
        QVERIFY(!bytes.contains(password.toLatin1()));
    }
}

// In each label the sent count is the sum of shown, bad and unanswered. A fault in every second of
// 10 replies gives 5 bad ones, in every third of 9 gives 3. Refusals count as bad and are also
// listed on their own at the end.
void TestMonitorWindow::counters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tipLine");
    QTest::addColumn<QString>("lineKind"); // a line the monitor shows for each fault
    QTest::newRow("--corrupt-crc-every 2") << QStringList{"--corrupt-crc-every", "2"} << 10
        << "发 10 收 5 错 5 超时 0" << "CRC 错误：5" << "crc error 89";
    QTest::newRow("--reply-id 2 --fault-every 2") << QStringList{"--reply-id", "2", "--fault-every", "2"} << 10
        << "发 10 收 5 错 5 超时 0" << "其他设备（地址 2）的应答：5" << "other device 89";
    // The line kind names the exception code and then the length: an exception frame has 5 bytes,
    // namely device, function, code and two of CRC.
    QTest::newRow("--exception 2 --fault-every 2") << QStringList{"--exception", "2", "--fault-every", "2"} << 10
        << "发 10 收 5 错 5 超时 0 异常 5" << "仪表拒绝：非法数据地址（异常码 02）：5" << "exception 2 5";
    QTest::newRow("--exception 4 --fault-every 3") << QStringList{"--exception", "4", "--fault-every", "3"} << 9
        << "发 9 收 6 错 3 超时 0 异常 3" << "仪表拒绝：从站设备故障（异常码 04）：3" << "exception 4 5";
    QTest::newRow("--truncate 45 --fault-every 2") << QStringList{"--truncate", "45", "--fault-every", "2"} << 10
        << "发 10 收 5 错 5 超时 0" << "应答不完整（45 字节）：5" << "incomplete 45";
    // A meter that never answers makes each read run into its 1000 ms limit, so three reads are
    // enough here.
    QTest::newRow("--silent") << QStringList{"--silent"} << 3 << "发 3 收 0 错 0 超时 3" << "超时：1000 ms 内无应答 3"
        << "no answer";
}

void TestMonitorWindow::counters()
{
    QFETCH(QStringList, options);
    QFETCH(int, reads);
    QFETCH(QString, label);
    QFETCH(QString, tipLine);
    QFETCH(QString, lineKind);

    MeterSim sim(QStringList{"--frozen", "--seed", "1"} + options);
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QVERIFY(rig.connectMeter());
    const LinkCounters& counts = w->linkMonitor->counters();
    for (int i = 1; i <= reads; ++i) {
        w->readRegisters();
        // Each read has to end in exactly one of the three outcomes before the next is sent. The
        // limit leaves room for the 1000 ms a silent meter costs.
        QTRY_VERIFY_WITH_TIMEOUT(counts.rendered + counts.discarded + counts.timeouts == std::uint64_t(i), 5000);
    }
    auto* counters = w->toolStrip->findChild<QLabel*>(QStringLiteral("linkCounters"));
    // The label is polled because it may follow the counts with a delay.
    QTRY_COMPARE_WITH_TIMEOUT(counters->text(), label, 2000);
    QVERIFY2(counters->toolTip().contains(tipLine), qPrintable(counters->toolTip()));

    // The monitor was never opened, yet it has the lines.
    QVERIFY(!w->linkMonitor->monitorWindow());
    // A quiet time of 0 turns bytes still pending into a line at once. Otherwise the last spoiled
    // reply could be missing from the count below.
    w->linkMonitor->capture().settleQuiet(lineTimeNowUs(), 0);
    // Each row produces one sort of fault, so one of the two counts is zero: 5 + 0 for spoiled
    // replies, 0 + 3 for the silent meter.
    QCOMPARE(lineKinds(w->linkMonitor->capture()).count(lineKind), int(counts.discarded + counts.timeouts));
}

// The counters label holds its width while the counts change within it; a
// count with more digits widens it, and clearing fits it to its text again.
void TestMonitorWindow::countersKeepTheirTextInView()
{
    MeterSim sim({"--frozen"});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    auto* counters = w->toolStrip->findChild<QLabel*>(QStringLiteral("linkCounters"));
    QVERIFY(counters);
    // The layout is computed here and now, so that the first width is a real one and not the size
    // from before any layout pass.
    w->toolStripLayout->activate();
    const int first = counters->width();
    // A changed text only marks the layout as out of date, so it is activated again before each
    // measurement. The text must fit the label, and the label must end inside the strip.
    const auto fits = [&] {
        w->toolStripLayout->activate();
        return counters->width() >= counters->fontMetrics().horizontalAdvance(counters->text())
               && counters->geometry().right() <= w->toolStrip->width();
    };
    QVERIFY(fits());

    // The request goes straight to the link monitor, not over the line, so thousands can be
    // counted without a connection and without waiting for answers.
    const QByteArray request = QByteArray::fromHex("01030000002AC415");
    for (int i = 0; i < 12345; ++i)
        w->linkMonitor->onRequestSent(request, lineTimeNowUs());
    QTRY_COMPARE_WITH_TIMEOUT(counters->text(), QStringLiteral("发 12345 收 0 错 0 超时 0"), 2000);
    QVERIFY(fits());
    QVERIFY(counters->width() > first);

    // Clearing has to reach the label at once: unlike the count above, the text is compared
    // without waiting.
    w->linkMonitor->clearCounters();
    QCOMPARE(counters->text(), QStringLiteral("发 0 收 0 错 0 超时 0"));
    QVERIFY(fits());
    QCOMPARE(counters->width(), first);
}

void TestMonitorWindow::filterPauseClear()
{
    MeterSim sim({"--frozen", "--corrupt-crc-every", "2"});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QVERIFY(rig.connectMeter());
    w->linkMonitor->openMonitor();
    MonitorWindow* monitor = w->linkMonitor->monitorWindow();
    const LinkCounters& counts = w->linkMonitor->counters();
    // Sends n reads one after another, each finished before the next. Counting from the values at
    // the start keeps it usable after the counters were cleared. Timeouts are left out of the sum,
    // so a read without an answer makes the wait fail.
    const auto readAll = [&](int n) {
        const std::uint64_t before = counts.rendered + counts.discarded;
        for (int i = 1; i <= n; ++i) {
            w->readRegisters();
            QTRY_VERIFY_WITH_TIMEOUT(counts.rendered + counts.discarded == before + std::uint64_t(i), 5000);
        }
        QTest::qWait(MonitorWindow::QuietMs + 2 * MonitorWindow::RefreshMs);
    };
    readAll(4);
    // Each read gives two lines, the request and its reply, so four reads make eight.
    QCOMPARE(monitor->model()->rowCount(), 8);

    // A check box takes clicks only on its box and text, and the middle of a wide one may lie
    // beyond both; hence a point near the left edge.
    QTest::mouseClick(monitor->errorsOnlyBox, Qt::LeftButton, {}, QPoint(8, monitor->errorsOnlyBox->height() / 2));
    QVERIFY(monitor->errorsOnlyBox->isChecked());
    // Replies 2 and 4 of the four had their CRC spoiled; requests and good replies are hidden.
    QCOMPARE(monitor->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex cell = monitor->model()->index(row, TrafficModel::DescriptionColumn);
        QVERIFY(monitor->model()->data(cell).toString().startsWith(QStringLiteral("CRC 错误")));
        QVERIFY(monitor->model()->data(cell, Qt::ForegroundRole).isValid());
    }
    QTest::mouseClick(monitor->errorsOnlyBox, Qt::LeftButton, {}, QPoint(8, monitor->errorsOnlyBox->height() / 2));
    // The filter only hides lines: switching it off brings all eight back.
    QCOMPARE(monitor->model()->rowCount(), 8);

    // Sent lines on a tint of their own, the answers on the view's base.
    for (int row = 0; row < monitor->model()->rowCount(); ++row) {
        const QModelIndex direction = monitor->model()->index(row, TrafficModel::DirectionColumn);
        const bool sent = monitor->model()->data(direction).toString() == QStringLiteral("发");
        for (int column = 0; column < TrafficModel::ColumnCount; ++column)
            QCOMPARE(monitor->model()->data(monitor->model()->index(row, column), Qt::BackgroundRole).isValid(), sent);
    }
    // Alternating row colours would add a second tint and blur the difference between sent and
    // received lines.
    QVERIFY(!monitor->view->alternatingRowColors());

    QTest::mouseClick(monitor->pauseButton, Qt::LeftButton);
    // The button offers what a click does next.
    QCOMPARE(monitor->pauseButton->text(), QStringLiteral("继续"));
    QCOMPARE(monitor->pauseButton->accessibleName(), QStringLiteral("继续"));
    // Pausing holds the view, not the capture: two more reads bring the stored frames from 8 to 12
    // while the view stays at 8, and continuing shows the four missed lines.
    readAll(2);
    QCOMPARE(monitor->model()->rowCount(), 8);
    QCOMPARE(w->linkMonitor->capture().frames().size(), std::size_t(12));
    QTest::mouseClick(monitor->pauseButton, Qt::LeftButton);
    QCOMPARE(monitor->pauseButton->text(), QStringLiteral("暂停"));
    QCOMPARE(monitor->model()->rowCount(), 12);

    // The button empties the lines and sets the link counters to zero as well, and the label
    // follows at once.
    QTest::mouseClick(monitor->clearButton, Qt::LeftButton);
    QCOMPARE(monitor->model()->rowCount(), 0);
    QCOMPARE(counts.sent, std::uint64_t(0));
    auto* counters = w->toolStrip->findChild<QLabel*>(QStringLiteral("linkCounters"));
    QCOMPARE(counters->text(), QStringLiteral("发 0 收 0 错 0 超时 0"));
    // Capturing goes on after a clear, and the view starts again from the new lines alone.
    readAll(1);
    QCOMPARE(monitor->model()->rowCount(), 2);
}

// Frame geometries on a screen of 1920 x 1050 (a task bar below) or 1366 x 728.
void TestMonitorWindow::placedBesideTheMainWindow_data()
{
    // On the right, x is the main window's left edge plus its width: 100 + 785 = 885, and 885 +
    // 902 = 1787 still fits in 1920. From 1100 it would end at 2787, so it goes to the left at
    // 1100 - 902 = 198.
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("at");
    const QRect wide(0, 0, 1920, 1050);
    const QRect laptop(0, 0, 1366, 728);
    QTest::newRow("room on the right") << QRect(100, 50, 785, 817) << QSize(902, 547) << wide << QPoint(885, 50);
    QTest::newRow("room on the left only") << QRect(1100, 50, 785, 817) << QSize(902, 547) << wide << QPoint(198, 50);
    // Starting at 700 the window would run off the bottom, so it is moved up to 1050 - 547 = 503.
    QTest::newRow("main low on the screen") << QRect(100, 700, 785, 300) << QSize(902, 547) << wide << QPoint(885, 503);
    // No room on either side: over the lower part, its top row in sight.
    QTest::newRow("laptop, main centred") << QRect(290, 0, 785, 728) << QSize(902, 547) << laptop << QPoint(173, 80);
    // With no room beside it, the right edges line up: 290 + 785 - 902 = 173 for the centred
    // window. Here the same sum gives -117, which is held at the screen's left edge, 0.
    QTest::newRow("laptop, main at the left") << QRect(0, 0, 785, 728) << QSize(902, 547) << laptop << QPoint(0, 80);
    // Keeping 80 rows in sight would end at 80 + 547 = 627, below a screen of 600, so staying on
    // the screen wins: 600 - 547 = 53.
    QTest::newRow("screen too low for the keep") << QRect(0, 0, 785, 600) << QSize(902, 547) << QRect(0, 0, 1024, 600)
                                                  << QPoint(0, 53);
    // The edges are those of the given screen, not of the desktop: 2785 + 902 = 3687 lies within
    // 1920 + 1920 = 3840.
    QTest::newRow("second screen") << QRect(2000, 100, 785, 817) << QSize(902, 547) << QRect(1920, 0, 1920, 1050)
                                   << QPoint(2785, 100);
}

void TestMonitorWindow::placedBesideTheMainWindow()
{
    QFETCH(QRect, main);
    QFETCH(QSize, size);
    QFETCH(QRect, screen);
    QFETCH(QPoint, at);
    // The 80 is the height of the main window that stays uncovered when the monitor has to lie
    // over it. Only rectangles are compared, so no window or screen is needed.
    QCOMPARE(placeBeside(main, size, screen, 80), at);
}

int main(int argc, char** argv)
{
    // The temporary configuration is set before the application and any window exist, so that none
    // of them can start from the user's own settings.
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    TestMonitorWindow test;
    // qExec returns the number of failed tests, so the process ends with 0 only if all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_monitorwindow.moc"
