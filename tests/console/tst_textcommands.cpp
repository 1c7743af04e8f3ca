/*
 * Checks the exact bytes that the mode switch and password buttons put on the serial line, and
 * what they do to the lamp, the reply counters and the status line. Before each test a PtyPeer is
 * made, its device path is written to the configuration as COM1, and a Console is built on that,
 * in this order. A test then opens the link with connectPeer() where its case needs one, sets the
 * lamp or leaves a half-received reply behind, presses a button and compares the peer's record.
 * That nothing more is sent is shown by a fixed wait before the comparison.
 */
#include "consoletest.h"
#include "ptypeer.h"

#include "console/lampwidget.h"
#include "modbus/replyassembly.h"
#include "serial/serialchannel.h"

#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QPushButton>

namespace {

// Modbus RTU: device 1, function 3, start address 0, 0x002A = 42 registers, then the two CRC
// bytes.
const QByteArray ReadRequest = hex("01 03 00 00 00 2A C4 15");

} // namespace

// The peer records what reaches it; it does not answer, so that the bytes on
// the wire are exactly the commands.
class TestTextCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every data row too, so no row sees the lamp or the
    // counters another one left.
    void init();
    void cleanup();

    void modeSwitchWithTheLampGreenSendsQvms();
    void modeSwitchWithTheLampRedSendsNothingAndResetsAllTheSame();
    void passwordWithTheLampGreenThenTheReadRequest();
    void passwordWithTheLampRedAlone();
    void passwordGoesOutInGbk_data();
    void passwordGoesOutInGbk();
    void passwordThatGbkCannotHoldIsNotSent();
    void passwordWithThePortClosedSendsNothing();
    void modeSwitchAsksFirst_data();
    void modeSwitchAsksFirst();
    void textLinesInsteadOfAnswersAreSaid();

private:
    void connectPeer();

    std::unique_ptr<TemporaryConfig> config_;
    std::unique_ptr<PtyPeer> peer_;
    std::unique_ptr<Console> console_;
};

void TestTextCommands::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestTextCommands::init()
{
    peer_ = std::make_unique<PtyPeer>();
    QVERIFY(peer_->isValid());
    peer_->setAnswering(false);
    TemporaryConfig::reset({{"ports/COM1", peer_->devicePath()}});
    console_ = std::make_unique<Console>();
}

void TestTextCommands::cleanup()
{
    // The window goes first, while the other end of its serial port still exists.
    console_.reset();
    peer_.reset();
}

void TestTextCommands::connectPeer()
{
    click((*console_)->联机按钮);
    QVERIFY((*console_)->端口1->isOpen());
    QCOMPARE((*console_)->外形框1->colour(), LampGreen);
}

void TestTextCommands::modeSwitchWithTheLampGreenSendsQvms()
{
    MainWindow* w = console_->window.get();
    connectPeer();
    // Ten bytes are only the start of an answer: 42 registers take 3 + 84 + 2 = 89. The count
    // therefore stands at 10 when the command comes, and the 0 below shows the reset.
    peer_->send(peer_->readReply().left(10));
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.replyCount, 10, 5000);
    click(w->串口模式切换);
    QVERIFY(answerModeSwitch(w, true));
    QCOMPARE(w->外形框1->colour(), LampRed);
    QCOMPARE(console_->state.replyCount, 0);
    QCOMPARE(console_->state.replyReady, 0);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), QByteArray("QVMS"), 5000);
    // The comparison above is met the moment the four bytes are in; the wait catches anything sent
    // after them, such as a read request like the one that follows the password.
    QTest::qWait(200);
    QCOMPARE(peer_->received(), QByteArray("QVMS"));
}

void TestTextCommands::modeSwitchWithTheLampRedSendsNothingAndResetsAllTheSame()
{
    MainWindow* w = console_->window.get();
    connectPeer();
    peer_->send(peer_->readReply().left(10));
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.replyCount, 10, 5000);
    // The port stays open, so what holds the command back is the lamp, not a closed port.
    w->session().lamp().setColour(LampRed);
    const std::string partial = w->assembly().replyText;
    click(w->串口模式切换);
    QVERIFY(answerModeSwitch(w, true));
    QCOMPARE(console_->state.replyCount, 0);
    QCOMPARE(console_->state.replyReady, 0);
    QCOMPARE(w->外形框1->colour(), LampRed);
    // Unlike a read, the command leaves the reply text alone.
    QCOMPARE(w->assembly().replyText, partial);
    QTest::qWait(300);
    QCOMPARE(peer_->received(), QByteArray());
}

void TestTextCommands::passwordWithTheLampGreenThenTheReadRequest()
{
    MainWindow* w = console_->window.get();
    connectPeer();
    w->发送密码->click();
    // Both arrive as one run of bytes, 8 for the command and 8 for the request, so the comparison
    // also fixes their order.
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), QByteArray("pwd=9735") + ReadRequest, 5000);
    QCOMPARE(w->外形框1->colour(), LampRed);
}

void TestTextCommands::passwordWithTheLampRedAlone()
{
    MainWindow* w = console_->window.get();
    connectPeer();
    // A red lamp drops the read request but not the password, whereas it silences the mode switch
    // altogether.
    w->session().lamp().setColour(LampRed);
    w->发送密码->click();
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), QByteArray("pwd=9735"), 5000);
    QTest::qWait(300);
    QCOMPARE(peer_->received(), QByteArray("pwd=9735"));
}

void TestTextCommands::passwordGoesOutInGbk_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("bytes");
    // Expected bytes from Python's gbk codec.
    QTest::newRow("1234") << "1234" << QByteArray("1234");
    QTest::newRow("密码") << "密码" << hex("C3 DC C2 EB");
    // Full-width digits take two bytes each in GBK and ASCII letters one: 2 + 2 + 1 + 1 = 6 bytes.
    QTest::newRow("１２ab") << "１２ab" << hex("A3 B1 A3 B2 61 62");
}

void TestTextCommands::passwordGoesOutInGbk()
{
    QFETCH(QString, stored);
    QFETCH(QByteArray, bytes);
    // init() has already built a window without this password. It is replaced after the
    // configuration is rewritten, and the peer is kept so that COM1 still leads to it.
    console_.reset();
    TemporaryConfig::reset({{"ports/COM1", peer_->devicePath()}, {"meterPassword", stored}});
    console_ = std::make_unique<Console>();
    MainWindow* w = console_->window.get();
    QCOMPARE(w->密码框->text(), stored);
    connectPeer();
    w->session().lamp().setColour(LampRed);
    w->发送密码->click();
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), QByteArray("pwd=") + bytes, 5000);
}

void TestTextCommands::passwordThatGbkCannotHoldIsNotSent()
{
    MainWindow* w = console_->window.get();
    // GBK has no code for U+1F600. The digits in front give the tooltip check below something to
    // look for: the refusal has to be told without quoting the password.
    w->密码框->setText(QStringLiteral("97\U0001F600"));
    connectPeer();
    w->发送密码->click();
    // The read that follows the command still goes out.
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 5000);
    QTest::qWait(200);
    QCOMPARE(peer_->received(), ReadRequest);
    QVERIFY(!w->外形框1->toolTip().isEmpty());
    QVERIFY(!w->外形框1->toolTip().contains(QStringLiteral("97")));
}

void TestTextCommands::passwordWithThePortClosedSendsNothing()
{
    MainWindow* w = console_->window.get();
    w->发送密码->click();
    QCOMPARE(w->外形框1->colour(), LampRed);
    // No answerModeSwitch() here: the question is asked while the port is open.
    click(w->串口模式切换);
    QCOMPARE(w->外形框1->colour(), LampRed);
    QTest::qWait(300);
    QCOMPARE(peer_->received(), QByteArray());
}

void TestTextCommands::modeSwitchAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    // An empty array stands for a refused switch: the closing checks derive the counter and the
    // lamp from it as well, 10 and green if empty, 0 and red otherwise.
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("取消") << "cancel" << QByteArray();
    QTest::newRow("Escape") << "escape" << QByteArray();
    QTest::newRow("Return: the default") << "return" << QByteArray();
    QTest::newRow("继续") << "proceed" << QByteArray("QVMS");
}

// While the port is open the switch, which ends the Modbus link, asks first;
// nothing goes out and nothing is reset until it is answered yes.
void TestTextCommands::modeSwitchAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, sent);
    MainWindow* w = console_->window.get();
    connectPeer();
    peer_->send(peer_->readReply().left(10));
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.replyCount, 10, 5000);
    click(w->串口模式切换);
    auto* question = w->findChild<QMessageBox*>(QStringLiteral("modeSwitchQuestion"));
    QVERIFY(question);
    QTRY_VERIFY(question->isVisible());
    QCOMPARE(question->text(), QStringLiteral("仪表将切换到文本输出模式，Modbus 通讯会中断。继续？"));
    QCOMPARE(question->defaultButton()->text(), QStringLiteral("取消"));
    QCOMPARE(console_->state.replyCount, 10);
    QCOMPARE(w->外形框1->colour(), LampGreen);
    // Both keys go to the box itself. Return presses the default button, which is 取消, so it counts
    // as a no.
    if (answer == QLatin1String("escape") || answer == QLatin1String("return")) {
        QTest::keyClick(question, answer == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
    } else {
        QVERIFY(answerModeSwitch(w, answer == QLatin1String("proceed")));
    }
    QTRY_VERIFY(!question->isVisible());
    QTest::qWait(300);
    QCOMPARE(peer_->received(), sent);
    QCOMPARE(console_->state.replyCount, sent.isEmpty() ? 10 : 0);
    QCOMPARE(w->外形框1->colour(), sent.isEmpty() ? LampGreen : LampRed);
}

// A meter in its text mode sends a line of readings now and then and answers
// no request: the status line and the lamp say so, not only "no answer".
void TestTextCommands::textLinesInsteadOfAnswersAreSaid()
{
    MainWindow* w = console_->window.get();
    const QString said = QStringLiteral("仪表正在发送文本（可能处于文本模式）");
    connectPeer();
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 5000);
    // The line tools/meter-sim writes in its text mode.
    peer_->send("U=12.48V I=1.500A P=18.7W T=+25.3C Q=95.0Ah R=50.00%\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w->statusNote->text(), said, 5000);
    QVERIFY2(w->外形框1->toolTip().contains(said), qPrintable(w->外形框1->toolTip()));
    // The request still goes unanswered, or the line is taken for a bad
    // answer: that is no news.
    QSignalSpy overdue(w, &MainWindow::answerOverdue);
    QSignalSpy discarded(w, &MainWindow::replyDiscarded);
    QTRY_VERIFY_WITH_TIMEOUT(overdue.count() + discarded.count() > 0, 5000);
    QCOMPARE(w->statusNote->text(), said);
    QVERIFY2(!w->外形框1->toolTip().contains(QStringLiteral("仪表无应答")), qPrintable(w->外形框1->toolTip()));
}

QTEST_MAIN(TestTextCommands)
#include "tst_textcommands.moc"
