#include "consoletest.h"
#include "gatewaypeers.h"

#include "console/lampwidget.h"
#include "console/portsettingsdialog.h"
#include "monitor/linkmonitor.h"
#include "monitor/trafficmodel.h"
#include "serial/statuslamp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

using namespace GatewayPeers;

// The window on a gateway: a COM number mapped to tcp:// or rtu+tcp://, the
// lamp's tooltip while the gateway is away, and the port settings dialog.
class TestGatewayWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readsOnAfterTheServerRestarts_data();
    void readsOnAfterTheServerRestarts();
    void refusedConnectionIsNamed();
    void modeSwitchIsRefusedOnModbusTcp();
    void portSettingsMapsAndTests_data();
    void portSettingsMapsAndTests();
    void portSettingsRefusesWhatIsNoAddress();
    void portSettingsFromTheToolStrip();
    void monitorShowsTheWire_data();
    void monitorShowsTheWire();

private:
    std::unique_ptr<TemporaryConfig> config_;
};

namespace {

QString address(Kind kind, int port)
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(kind == Kind::PymodbusRtu ? "rtu+tcp" : "tcp").arg(port);
}

void connectCom(Console& console, int com)
{
    // COM numbers count from 1 and list entries from 0, so COM4 is index 3. The number is chosen
    // before the click, which opens whatever is selected.
    console->串口号->setCurrentIndex(com - 1);
    click(console->联机按钮);
}

// Through the COM list's context menu, as the operator opens it.
PortSettingsDialog* openPortSettings(Console& console)
{
    QString entry;
    // Started before the signal is emitted, because the menu holds up the emit until it closes.
    // The timer fires inside that wait, triggers the first entry and closes the menu, and only
    // then does the code below go on.
    QTimer::singleShot(200, [&entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a menu the text stays empty, and the function returns null, which the callers
        // check.
        if (!menu || menu->actions().isEmpty())
            return;
        entry = menu->actions().first()->text();
        menu->actions().first()->trigger();
        menu->close();
    });
    emit console->串口号->customContextMenuRequested(QPoint(5, 5));
    if (entry != QStringLiteral("端口设置…"))
        return nullptr;
    return console->findChild<PortSettingsDialog*>(QStringLiteral("端口设置"));
}

} // namespace

void TestGatewayWindow::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
}

void TestGatewayWindow::init()
{
    // Drops the mapping of the test before; a test that needs one calls reset() again with its own
    // entry.
    TemporaryConfig::reset();
}

void TestGatewayWindow::readsOnAfterTheServerRestarts_data()
{
    QTest::addColumn<int>("kind");
    // Passed as an int, which Qt Test can hold without the enum being declared as a metatype; the
    // test casts it back.
    QTest::newRow("Modbus TCP") << int(Kind::PymodbusTcp);
    QTest::newRow("RTU over TCP") << int(Kind::PymodbusRtu);
}

void TestGatewayWindow::readsOnAfterTheServerRestarts()
{
    QFETCH(int, kind);
    // Chosen once and kept: the second server has to listen where the configured address still
    // points.
    const int port = freePort();
    auto server = std::make_unique<Server>(Kind(kind), port);
    QVERIFY(server->start());
    TemporaryConfig::reset({{QStringLiteral("ports/COM4"), address(Kind(kind), port)}});
    Console console;
    QVERIFY(console.ready());
    QSignalSpy tables(console.window.get(), &MainWindow::tableRendered);
    connectCom(console, 4);
    QCOMPARE(console->外形框1->colour(), LampGreen);
    console->隔几秒->setText(QStringLiteral("0.2"));
    click(console->自动读取选择框);
    // The second table proves that the timer reads on, beyond the first request.
    QTRY_VERIFY_WITH_TIMEOUT(tables.count() >= 2, 5000);
    // Bytes 3 and 4 follow device, function and byte count, so they are register 0 of the reply,
    // here 1.
    QCOMPARE(QByteArray(tables.last().at(0).toByteArray()).mid(3, 2), QByteArray::fromHex("0001"));

    // Destroys the server while the window is connected, which closes the connection from the far
    // end.
    server.reset();
    const QString down = QStringLiteral("COM4（%1）：连接被关闭，").arg(address(Kind(kind), port));
    QTRY_VERIFY_WITH_TIMEOUT(console->外形框1->toolTip().contains(down), 5000);
    QVERIFY2(console->外形框1->toolTip().contains(QStringLiteral(" 重试")), qPrintable(console->外形框1->toolTip()));
    QTRY_COMPARE_WITH_TIMEOUT(console->外形框1->colour(), LampRed, 3000);
    // Taken once the lamp is red, so that a higher count later means a table from the new
    // connection.
    const int before = int(tables.count());

    server = std::make_unique<Server>(Kind(kind), port);
    QVERIFY(server->start());
    // No click: the refresh timer's reads go out once the gateway is back.
    QTRY_VERIFY_WITH_TIMEOUT(tables.count() > before, 10000);
    // The tooltip is back to normal but goes on naming the last fault, so a short outage can still
    // be noticed afterwards.
    QTRY_VERIFY(console->外形框1->toolTip().startsWith(QStringLiteral("正常")));
    QVERIFY(console->外形框1->toolTip().contains(QStringLiteral("最近故障")));
}

void TestGatewayWindow::refusedConnectionIsNamed()
{
    // A port that was free a moment ago and has no listener, so the connection is refused at once
    // and does not run into a timeout.
    const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(freePort());
    TemporaryConfig::reset({{QStringLiteral("ports/COM2"), refused}});
    Console console;
    QVERIFY(console.ready());
    connectCom(console, 2);
    // Checked without waiting: the failure is known when the click on the connect button returns.
    QCOMPARE(console->外形框1->colour(), LampRed);
    QVERIFY2(console->外形框1->toolTip().contains(QStringLiteral("COM2（%1）无法打开：网关拒绝连接").arg(refused)),
             qPrintable(console->外形框1->toolTip()));
    // The COM list says where the number leads.
    QVERIFY(console->串口号->toolTip().startsWith(QStringLiteral("COM2 → %1").arg(refused)));
}

void TestGatewayWindow::modeSwitchIsRefusedOnModbusTcp()
{
    Server server(Kind::PymodbusTcp, freePort());
    QVERIFY(server.start());
    TemporaryConfig::reset({{QStringLiteral("ports/COM1"), address(Kind::PymodbusTcp, server.port())}});
    Console console;
    QVERIFY(console.ready());
    connectCom(console, 1);
    QCOMPARE(console->外形框1->colour(), LampGreen);
    // The connection itself is good, as the green lamp shows, so the note can only be about the
    // text commands of the mode switch.
    click(console->串口模式切换);
    QTRY_VERIFY(console->statusNote->text().contains(QStringLiteral("Modbus TCP 不能传送文本命令")));
}

void TestGatewayWindow::portSettingsMapsAndTests_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("result");
    QTest::newRow("a meter behind it") << true << QStringLiteral("读取成功：设备 1 已应答");
    QTest::newRow("nobody listening") << false << QStringLiteral("无法打开：网关拒绝连接");
}

void TestGatewayWindow::portSettingsMapsAndTests()
{
    QFETCH(bool, listening);
    QFETCH(QString, result);
    // Built in both rows because it supplies the port number; it is started only where a meter is
    // to answer.
    Server server(Kind::PymodbusRtu, freePort());
    if (listening)
        QVERIFY(server.start());
    Console console;
    QVERIFY(console.ready());
    PortSettingsDialog* dialog = openPortSettings(console);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Index 2 is COM3, the number looked for in the settings and in the COM list further down.
    dialog->comList()->setCurrentIndex(2);
    const QString typed = address(Kind::PymodbusRtu, server.port());
    dialog->addressEdit()->setText(typed);
    click(dialog->testButton());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->resultLabel()->text(), result, 5000);
    // The button must be usable again after a failed test as well as after a good one.
    QVERIFY(dialog->testButton()->isEnabled());

    // Testing an address does not need it to be stored; save() does that, and returns false for an
    // address it refuses.
    QVERIFY(dialog->save());
    dialog->accept();
    auto settings = SettingsStore::openUserSettings();
    QCOMPARE(settings->value(QStringLiteral("ports/COM3")).toString(), typed);
    // The main window's list shows the new address without being built again.
    QCOMPARE(console->串口号->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("COM3 → %1").arg(typed));
}

void TestGatewayWindow::portSettingsRefusesWhatIsNoAddress()
{
    // A valid mapping to begin with, so that the end of the test can show it has not been
    // overwritten.
    TemporaryConfig::reset({{QStringLiteral("ports/COM5"), QStringLiteral("/dev/ttyS4")}});
    Console console;
    QVERIFY(console.ready());
    PortSettingsDialog* dialog = openPortSettings(console);
    QVERIFY(dialog);
    dialog->comList()->setCurrentIndex(4);
    QCOMPARE(dialog->addressEdit()->text(), QStringLiteral("/dev/ttyS4"));
    // An address without a host, one without a port, and a bare number. Each must be refused by
    // save() with the text repeated in the message.
    for (const QString& bad : {QStringLiteral("tcp://"), QStringLiteral("rtu+tcp://host"), QStringLiteral("7")}) {
        dialog->addressEdit()->setText(bad);
        QVERIFY(!dialog->save());
        QCOMPARE(dialog->resultLabel()->text(), QStringLiteral("地址无效：%1").arg(bad));
    }
    auto settings = SettingsStore::openUserSettings();
    QCOMPARE(settings->value(QStringLiteral("ports/COM5")).toString(), QStringLiteral("/dev/ttyS4"));
}


void TestGatewayWindow::portSettingsFromTheToolStrip()
{
    Console console;
    QVERIFY(console.ready());
    auto* button = console->toolStrip->findChild<QPushButton*>(QStringLiteral("portSettingsButton"));
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("端口设置…"));
    QCOMPARE(button->accessibleName(), button->text());
    click(button);
    QTRY_VERIFY(console->findChild<PortSettingsDialog*>(QStringLiteral("端口设置")));
    QVERIFY(console->findChild<PortSettingsDialog*>(QStringLiteral("端口设置"))->isVisible());
}

namespace {

// The monitor's lines as saved: time, direction, device, bytes, meaning.
QList<QStringList> monitorLines(const TrafficModel& model)
{
    QList<QStringList> lines;
    // lineText() separates its fields by tabs, and splitting there gives the five fields that the
    // test reads by index.
    for (int row = 0; row < model.rowCount(); ++row)
        lines << TrafficModel::lineText(*model.frameAt(row)).split(QLatin1Char('\t'));
    return lines;
}

// The first two bytes of an MBAP frame, high byte first: "00 1A 00 00 ..." gives "001A", which is
// 26.
int transactionOf(const QString& hex)
{
    return hex.left(5).remove(QLatin1Char(' ')).toInt(nullptr, 16);
}

} // namespace

// The traffic monitor on a gateway: on Modbus TCP the frames as on the wire
// with their MBAP header decoded (the transaction id as the server echoes it),
// a late answer shown as dropped; through a transparent gateway each answer
// one line whatever the segments, with no pause of a serial line in it.
void TestGatewayWindow::monitorShowsTheWire_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::newRow("Modbus TCP") << int(Kind::PymodbusTcp) << int(Proxy::Mode::Pass);
    QTest::newRow("Modbus TCP, a late answer") << int(Kind::PymodbusTcp) << int(Proxy::Mode::MergeTwo);
    QTest::newRow("RTU over TCP, answers paused in their middle") << int(Kind::PymodbusRtu) << int(Proxy::Mode::PauseMidAnswer);
}

void TestGatewayWindow::monitorShowsTheWire()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    Server server(Kind(kind), freePort());
    QVERIFY(server.start());
    // The configuration names the proxy's port and not the server's, so requests and answers both
    // pass through it.
    Proxy proxy(Proxy::Mode(mode), server.port());
    TemporaryConfig::reset({{QStringLiteral("ports/COM4"), address(Kind(kind), proxy.port())}});
    Console console;
    QVERIFY(console.ready());
    console->linkMonitor->openMonitor();
    MonitorWindow* monitor = console->linkMonitor->monitorWindow();
    QSignalSpy tables(console.window.get(), &MainWindow::tableRendered);
    connectCom(console, 4);
    console->隔几秒->setText(QStringLiteral("0.2"));
    click(console->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(tables.count() >= 3, 10000);
    // The second click stops the refresh. The pause lets the last answer arrive, after which the
    // number of tables is final and can be compared with the answers in the monitor.
    click(console->自动读取选择框);
    QTest::qWait(300);
    monitor->refresh();

    const QList<QStringList> lines = monitorLines(*monitor->model());
    // The whole record as one text, so that a failed check prints the lines around it.
    QString all;
    for (const QStringList& line : lines)
        all += line.join(QLatin1Char('|')) + QLatin1Char('\n');
    // Three tables take at least three requests and three answers.
    QVERIFY2(lines.size() >= 6, qPrintable(all));
    // Transaction id, protocol 0, length 6, then unit 1 and the read of 0x2A = 42 registers. The
    // end anchor makes sure that no CRC follows, as Modbus TCP has none.
    const QRegularExpression mbapRequest(QStringLiteral("^([0-9A-F]{2} [0-9A-F]{2}) 00 00 00 06 01 03 00 00 00 2A$"));
    int answers = 0;
    int stale = 0;
    // The transaction of the latest request; -1 until the first has been seen, a value no two-byte
    // id can take.
    int awaited = -1;
    for (const QStringList& line : lines) {
        QCOMPARE(line.size(), 5);
        QCOMPARE(line[2], QStringLiteral("1"));
        const QString& hex = line[3];
        const QString& meaning = line[4];
        // RTU frames carry no transaction id, so here only whole, correct answers are checked.
        if (Kind(kind) == Kind::PymodbusRtu) {
            if (line[1] == QStringLiteral("发")) {
                QCOMPARE(hex, QStringLiteral("01 03 00 00 00 2A C4 15"));
                continue;
            }
            QCOMPARE(line[1], QStringLiteral("收"));
            // 89 bytes: 3 of header, 84 of data, 2 of CRC. Two digits and a blank for each, less
            // the last blank, make 266 characters. An answer split at the pause would give shorter
            // lines.
            QCOMPARE(hex.size(), 89 * 3 - 1);
            QVERIFY2(hex.startsWith(QStringLiteral("01 03 54 ")), qPrintable(all));
            QCOMPARE(meaning, QStringLiteral("读应答：设备 1，84 字节数据，CRC 正确"));
            ++answers;
            continue;
        }
        if (line[1] == QStringLiteral("发")) {
            const QRegularExpressionMatch m = mbapRequest.match(hex);
            QVERIFY2(m.hasMatch(), qPrintable(all));
            awaited = transactionOf(hex);
            QCOMPARE(meaning, QStringLiteral("MBAP 事务 %1 协议 0 长度 6 单元 1 · 读请求：设备 1，寄存器 0x0000 ×42").arg(awaited));
            continue;
        }
        if (line[1] != QStringLiteral("收"))
            continue; // no answer in time (the late one comes with the next)
        // As the server put it on the wire: its header, then the PDU without a CRC.
        QCOMPARE(hex.size(), (7 + 86) * 3 - 1);
        // Skips the transaction id and checks the rest of the header: 0x57 = 87 is the unit byte
        // plus the 86 bytes of PDU, and 0x54 = 84 the data bytes.
        QVERIFY2(hex.mid(5).startsWith(QStringLiteral(" 00 00 00 57 01 03 54 ")), qPrintable(hex));
        const int transaction = transactionOf(hex);
        const QString header = QStringLiteral("MBAP 事务 %1 协议 0 长度 87 单元 1 · ").arg(transaction);
        if (transaction == awaited) {
            QCOMPARE(meaning, header + QStringLiteral("读应答：设备 1，84 字节数据"));
            ++answers;
        } else {
            // A late answer belongs to the request just before: when transaction 8 is awaited it
            // carries 7. It is listed and decoded, but marked as dropped.
            QCOMPARE(transaction, awaited - 1);
            QCOMPARE(meaning, header + QStringLiteral("过期的应答（等待的是事务 %1），已丢弃 · 读应答：设备 1，84 字节数据（未显示）").arg(awaited));
            ++stale;
        }
    }
    // One table for each answer accepted; a stale answer that had been drawn would make the two
    // numbers differ.
    QCOMPARE(answers, int(tables.count()));
    if (Proxy::Mode(mode) == Proxy::Mode::MergeTwo)
        QVERIFY2(stale >= 1, qPrintable(all));
    else
        QCOMPARE(stale, 0);
}

QTEST_MAIN(TestGatewayWindow)
#include "tst_gatewaywindow.moc"
