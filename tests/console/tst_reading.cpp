#include "consoletest.h"
#include "ptypeer.h"

#include "console/drawpacer.h"
#include "console/lampwidget.h"
#include "session/periodtimer.h"
#include "console/registerlist.h"
#include "modbus/replyassembly.h"
#include "monitor/linkmonitor.h"
#include "link/linetime.h"
#include "serial/serialchannel.h"

#include <climits>

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Device 1, function 3 (read holding registers), start address 0, 0x2A = 42 registers, then the
// CRC with its low byte first. Tests compare all that was received with it, so a stray byte or a
// second request fails them too.
const QByteArray ReadRequest = hex("01 03 00 00 00 2A C4 15");

} // namespace

// The meter is a peer on a pseudo-terminal that records what reaches it.
class TestReading : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readBeforeConnectSendsNothingAndTurnsRed();
    void readWhileGreenSendsTheRequestAndRendersTheAnswer();
    void renderedTableIsAnnouncedWithItsFrame();
    void readGoesToTheDeviceIdShown();
    void readWhileRedSendsNothing();
    void everyReadEndsRed();
    void lostReplyIsRetriedAfterTheResponseTimeout();
    void readDropsAHalfAssembledReply();
    void readAskedDuringAnAnswerGoesOutBeforeItsTableIsDrawn();
    void lampTurnsGreenOnScreenOnceTheAnswerEnded_data();
    void lampTurnsGreenOnScreenOnceTheAnswerEnded();
    void discardedReplyIsNamedOnTheLamp();
    void refusalAndShortAnswerAreNamedOnTheLamp_data();
    void refusalAndShortAnswerAreNamedOnTheLamp();
    void tableOutOfDateIsSaidUntilTheNextOne();
    void renderingKeepsTheFocusedRowQuietly();
    void autoRefreshRhythm();
    void readingsFasterThanTheScreenDrawTheListOnceAFrame();
    void equalPeriodKeepsThePhase();
    void secondsTextThatIsNoNumberStopsWhileTheBoxStaysChecked();
    void periodNeverWraps_data();
    void periodNeverWraps();
    void uncheckingStopsAutomaticReading();
    void followUpTickWhenGreenPutsOneRequestOnTheWire();
    void followUpTickWhenRedSendsNothing();
    void followUpTickSendsAtMostOneRequestAfterALongSilence();
    void unpluggedAdapter();

private:
    void connectTo(PtyPeer& peer);

    std::unique_ptr<TemporaryConfig> config_;
    std::unique_ptr<PtyPeer> peer_;
    // Declared last, so it is destroyed before the peer it talks to, the same order that cleanup
    // keeps.
    std::unique_ptr<Console> console_;
};

void TestReading::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestReading::init()
{
    peer_ = std::make_unique<PtyPeer>();
    QVERIFY(peer_->isValid());
    // The new peer comes with its own device path, so the mapping is written again each time,
    // before the console is built. COM1 is the entry selected when nothing is remembered, so tests
    // need not pick a port.
    TemporaryConfig::reset({{"ports/COM1", peer_->devicePath()}});
    console_ = std::make_unique<Console>();
}

void TestReading::cleanup()
{
    // The console has to go first: a peer that disappears under an open port looks like an
    // unplugged adapter, the case of the last test.
    console_.reset();
    peer_.reset();
}

void TestReading::connectTo(PtyPeer& peer)
{
    Q_UNUSED(peer);
    // The button opens the device that COM1 is mapped to. The green lamp checked below is the
    // state from which the next read may go out.
    click((*console_)->联机按钮);
    QVERIFY((*console_)->端口1->isOpen());
    QCOMPARE((*console_)->外形框1->colour(), LampGreen);
}

void TestReading::readBeforeConnectSendsNothingAndTurnsRed()
{
    MainWindow* w = console_->window.get();
    QCOMPARE(w->外形框1->colour(), LampBlack);
    click(w->读取数据);
    QCOMPARE(w->外形框1->colour(), LampRed);
    // The request is built although the port is closed; it is only the sending that does not
    // happen.
    QCOMPARE(console_->state.RequestFrame, std::vector<std::uint8_t>({0x01, 0x03, 0x00, 0x00, 0x00, 0x2A, 0xC4, 0x15}));
    QTest::qWait(200);
    QCOMPARE(peer_->received(), QByteArray());
}

void TestReading::readWhileGreenSendsTheRequestAndRendersTheAnswer()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    click(w->读取数据);
    // One row for each of the 42 registers asked for.
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, 10000);
    QCOMPARE(peer_->received(), ReadRequest);
    QCOMPARE(w->assembly().renderedReplies, 1u);
    // The meter's 12.34 V in register 3, two decimals from register 2.
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(0), QStringLiteral("01234"));
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(1), QStringLiteral("12.34V"));
    // Row 41 is the last register, and 41 is 0x29.
    QCOMPARE(w->超级列表框1->topLevelItem(41)->text(3), QStringLiteral("0x0029"));
    QCOMPARE(w->外形框1->colour(), LampGreen);
    // The gathered text and the byte count are back to nothing after rendering, so the next reply
    // starts clean.
    QCOMPARE(w->assembly().replyText, std::string());
    QCOMPARE(console_->state.replyCount, 0);
}

// What the log, the trend and the traffic view are fed: the request as it went
// out and the checked reply, each with the line time of its bytes.
void TestReading::renderedTableIsAnnouncedWithItsFrame()
{
    MainWindow* w = console_->window.get();
    // Both spies are in place before the port opens, so the counts below cover the whole
    // connection.
    QSignalSpy sent(w, &MainWindow::requestSent);
    QSignalSpy rendered(w, &MainWindow::tableRendered);
    connectTo(*peer_);
    // Two different bytes, so an exchange of high and low would show. 0xBEEF is 48879, which fills
    // all five digits of the decimal column.
    peer_->setRegister(3, 0xBEEF);
    const qint64 before = lineTimeNowUs();
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 10000);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent[0][0].toByteArray(), ReadRequest);
    const QByteArray frame = rendered[0][0].toByteArray();
    // Address, function and byte count make 3 bytes, 42 registers make 84 and the CRC 2, together
    // 89. The 84 is the 0x54 in the header compared next.
    QCOMPARE(frame.size(), 89);
    QCOMPARE(frame.left(3), hex("01 03 54"));
    // Register n starts at offset 3 + 2n, counted from 0, so register 3 is at offsets 9 and 10.
    QCOMPARE(frame.mid(3 + 2 * 3, 2), hex("BE EF"));
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(0), QStringLiteral("48879"));
    const qint64 sentAt = sent[0][1].toLongLong();
    const qint64 receivedAt = rendered[0][1].toLongLong();
    // These comparisons put the line times in order: before the click, request out, reply in, now.
    QVERIFY(sentAt >= before);
    QVERIFY(receivedAt > sentAt);
    QVERIFY(receivedAt <= lineTimeNowUs());
}

void TestReading::readGoesToTheDeviceIdShown()
{
    MainWindow* w = console_->window.get();
    peer_->setAddress(7);
    // Index 6 shows ID 7, the address the peer was just given. Both ends must agree, or no answer
    // comes and no table is drawn.
    w->设备ID->setCurrentIndex(6);
    connectTo(*peer_);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, 10000);
    QCOMPARE(peer_->received(), PtyPeer::withCrc(hex("07 03 00 00 00 2A")));
}

void TestReading::readWhileRedSendsNothing()
{
    MainWindow* w = console_->window.get();
    peer_->setAnswering(false);
    connectTo(*peer_);
    click(w->读取数据);
    click(w->读取数据);
    click(w->串口模式切换);
    QVERIFY(answerModeSwitch(w, true));
    click(w->读取数据);
    QTest::qWait(300);
    QCOMPARE(peer_->received(), ReadRequest);
    QCOMPARE(w->外形框1->colour(), LampRed);
}

void TestReading::everyReadEndsRed()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 10000);
    QCOMPARE(w->外形框1->colour(), LampGreen);
    click(w->读取数据);
    // Red as the read action returns, before any byte of the answer is handled.
    QCOMPARE(w->外形框1->colour(), LampRed);
    // Still ahead of the event loop, so both values show what the read itself reset and not what
    // the answer did.
    QCOMPARE(console_->state.replyCount, 0);
    QCOMPARE(console_->state.replyReady, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 2u, 10000);
}

void TestReading::lostReplyIsRetriedAfterTheResponseTimeout()
{
    MainWindow* w = console_->window.get();
    peer_->setAnswering(false);
    connectTo(*peer_);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 5000);
    // The lamp tells why nothing comes back.
    QTRY_VERIFY_WITH_TIMEOUT(w->外形框1->toolTip().contains(QStringLiteral("无应答")), 5000);

    peer_->setAnswering(true);
    // The no-answer tooltip has appeared by now, so the waiting time is over and a read may go out
    // although the lamp is still red.
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, 10000);
    // Exactly two requests: the lost one is not repeated by itself, it is this click that sends
    // the second.
    QCOMPARE(peer_->received(), ReadRequest + ReadRequest);
    QCOMPARE(w->外形框1->colour(), LampGreen);
}

void TestReading::readDropsAHalfAssembledReply()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    // Forty of the 89 bytes, sent without a request, begin a reply that never gets its end.
    peer_->send(peer_->readReply().left(40));
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.replyCount, 40, 5000);
    QVERIFY(!w->assembly().replyText.empty());
    // The read has to empty the buffer first. Otherwise the 40 old bytes would stand in front of
    // the new answer and neither its length nor its CRC would fit.
    click(w->读取数据);
    QCOMPARE(w->assembly().replyText, std::string());
    QCOMPARE(console_->state.replyCount, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 10000);
    // A half reply dropped by a read is not counted as a bad one.
    QCOMPARE(w->assembly().badReplies, 0u);
}

// A read asked for while an answer comes in waits for its end, and then goes
// out before that answer's table is drawn: the meter answers it meanwhile.
// The table is announced first, so the traffic monitor has the reply as the
// table's, ahead of the request.
void TestReading::readAskedDuringAnAnswerGoesOutBeforeItsTableIsDrawn()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    // 0x1111 shows as 04369 and the later 0x2222 as 08738, so the cell tells which reply the table
    // was drawn from.
    peer_->setRegister(3, 0x1111);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 10000);
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(0), QStringLiteral("04369"));

    peer_->setAnswering(false);
    peer_->setRegister(3, 0x2222);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest + ReadRequest, 5000);
    const QByteArray reply = peer_->readReply();
    peer_->send(reply.left(40));
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.replyCount, 40, 5000);
    // Asked for with 40 of 89 bytes in. After 100 ms the peer must still have only the two earlier
    // requests.
    click(w->读取数据);
    QTest::qWait(100);
    QCOMPARE(peer_->received(), ReadRequest + ReadRequest);

    QStringList shownAtRequest;
    QList<bool> announcedAtRequest;
    QSignalSpy rendered(w, &MainWindow::tableRendered);
    // The slot runs at the moment the request is sent and notes the cell and the announcement
    // there. The order of the steps cannot be told from the end state, where all of them are done.
    connect(w, &MainWindow::requestSent, this, [&] {
        shownAtRequest << w->超级列表框1->topLevelItem(3)->text(0);
        announcedAtRequest << (rendered.count() == 1);
    });
    peer_->send(reply.mid(40));
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 2u, 5000);
    // One request went out, with the old value still in the cell although the new table had
    // already been announced.
    QCOMPARE(shownAtRequest, QStringList{QStringLiteral("04369")});
    QCOMPARE(announcedAtRequest, QList<bool>{true});
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(0), QStringLiteral("08738"));
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest + ReadRequest + ReadRequest, 5000);
    const auto& frames = w->linkMonitor->capture().frames();
    QVERIFY(frames.size() >= 2);
    // The held-back request is the newest frame, so the reply has to be the one directly before
    // it.
    const TrafficFrame& answer = *frames[frames.size() - 2];
    QCOMPARE(answer.direction, FrameDirection::Received);
    QVERIFY(answer.rendered);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(answer.bytes.data()), qsizetype(answer.bytes.size())), reply);
    QCOMPARE(frames.back()->direction, FrameDirection::Sent);
}

void TestReading::lampTurnsGreenOnScreenOnceTheAnswerEnded_data()
{
    QTest::addColumn<bool>("readAskedMeanwhile");
    QTest::addColumn<std::uint32_t>("shownAtTheEnd");
    QTest::newRow("nothing asked meanwhile") << false << std::uint32_t(LampGreen);
    QTest::newRow("a read asked meanwhile") << true << std::uint32_t(LampRed);
}

// The first bytes of an answer make the lamp green at once (the state the
// window and the tools read) but it is painted green only once the answer
// has ended, by when a read that waited has gone out and made it red again.
void TestReading::lampTurnsGreenOnScreenOnceTheAnswerEnded()
{
    QFETCH(bool, readAskedMeanwhile);
    QFETCH(std::uint32_t, shownAtTheEnd);
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    peer_->setAnswering(false);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 5000);
    QCOMPARE(w->外形框1->shownColour(), LampRed);
    const QByteArray reply = peer_->readReply();
    peer_->send(reply.left(40));
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.replyCount, 40, 5000);
    QCOMPARE(w->外形框1->colour(), LampGreen);
    QCOMPARE(w->外形框1->shownColour(), LampRed);
    if (readAskedMeanwhile)
        click(w->读取数据);
    peer_->send(reply.mid(40));
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 5000);
    QCOMPARE(w->外形框1->shownColour(), shownAtTheEnd);
    QCOMPARE(w->外形框1->colour(), shownAtTheEnd);
}

void TestReading::discardedReplyIsNamedOnTheLamp()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    QByteArray corrupt = peer_->readReply();
    // Index 88 is the last of the 89 bytes, the second half of the CRC. XOR with a value other
    // than 0 is sure to change it, so the length is right and only the check fails.
    corrupt[88] = char(corrupt[88] ^ 0x5A);
    peer_->send(corrupt);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().badReplies, 1u, 5000);
    QVERIFY2(w->外形框1->toolTip().contains(QStringLiteral("已丢弃 1 帧")), qPrintable(w->外形框1->toolTip()));
    // A reply that fails its check does not reach the list.
    QCOMPARE(w->超级列表框1->topLevelItemCount(), 0);
}

void TestReading::refusalAndShortAnswerAreNamedOnTheLamp_data()
{
    // An exception answer carries the function with its high bit set, 0x03 + 0x80 = 0x83, and then
    // the exception code, which is the detail expected. For the incomplete reply the detail is the
    // number of bytes received; its answer stays empty here, and the test sends 45 bytes of a real
    // reply instead.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("named");
    // CRCs worked out by hand.
    QTest::newRow("01 83 01") << hex("01 83 01 80 F0") << int(ReplyFault::Exception) << 1 << "仪表拒绝：非法功能";
    QTest::newRow("01 83 02") << hex("01 83 02 C0 F1") << int(ReplyFault::Exception) << 2 << "仪表拒绝：非法数据地址";
    QTest::newRow("01 83 03") << hex("01 83 03 01 31") << int(ReplyFault::Exception) << 3 << "仪表拒绝：非法数据值";
    QTest::newRow("01 83 04") << hex("01 83 04 40 F3") << int(ReplyFault::Exception) << 4 << "仪表拒绝：从站设备故障";
    QTest::newRow("45 bytes of a reply") << QByteArray() << int(ReplyFault::Incomplete) << 45 << "应答不完整（只收到 45 字节）";
}

// Each cause is named while it holds; after the next table the tooltip says
// the line is well and keeps the fault as the last one, with its time.
void TestReading::refusalAndShortAnswerAreNamedOnTheLamp()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, fault);
    QFETCH(int, detail);
    QFETCH(QString, named);
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    click(w->读取数据);
    // One good table first, so that the count staying at 1 later shows that the fault drew none.
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 10000);

    QSignalSpy discarded(w, &MainWindow::replyDiscarded);
    peer_->setAnswering(false);
    click(w->读取数据);
    // The bytes are sent only when the peer has the second request, so that they arrive as its
    // answer.
    QTRY_COMPARE_WITH_TIMEOUT(peer_->requestTimes(0x03).size(), std::size_t(2), 5000);
    peer_->send(answer.isEmpty() ? peer_->readReply().left(45) : answer);
    QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 5000);
    // The signal carries the kind of fault and its detail, the same two facts the tooltip puts
    // into words.
    QCOMPARE(discarded.at(0).at(0).toInt(), fault);
    QCOMPARE(discarded.at(0).at(1).toInt(), detail);
    const QString during = w->外形框1->toolTip();
    QVERIFY2(during.startsWith(QStringLiteral("故障（")) && during.contains(named), qPrintable(during));
    QCOMPARE(w->assembly().renderedReplies, 1u);

    peer_->setAnswering(true);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 2u, 10000);
    const QString after = w->外形框1->toolTip();
    QVERIFY2(after.startsWith(QStringLiteral("正常，上一帧数据 ")), qPrintable(after));
    QVERIFY2(after.contains(QStringLiteral("最近故障（")) && after.contains(named), qPrintable(after));
    // The fault may stay in the text as the last one, but no line may begin in the form used for a
    // fault that still holds.
    for (const QString& line : after.split(QLatin1Char('\n')))
        QVERIFY2(!line.startsWith(QStringLiteral("故障（")), qPrintable(after));
}

// The meter stops answering under automatic reading every 0.2 s: once no
// table has come for 3 s the note says so, with the last table's time in
// its tooltip; the next table takes it away.
void TestReading::tableOutOfDateIsSaidUntilTheNextOne()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    w->隔几秒->setText(QStringLiteral("0.2"));
    click(w->自动读取选择框);
    // Two tables show that automatic reading is running before it is interrupted.
    QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies >= 2, 10000);
    QCOMPARE(w->statusNote->text(), QString());

    peer_->setAnswering(false);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(w->statusNote->text().contains(QStringLiteral("数据已过时")), 10000);
    // The age counts from the last table, which came before this clock was started. The 300 ms
    // allow for that head start.
    QVERIFY2(clock.elapsed() >= MainWindow::StaleAfterMs - 300, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(w->statusNote->toolTip().startsWith(QStringLiteral("上一帧数据：")), qPrintable(w->statusNote->toolTip()));
    QVERIFY(w->外形框1->toolTip().contains(QStringLiteral("仪表无应答")));
    // The accessible name follows the text, so a screen reader announces the same note.
    QCOMPARE(w->statusNote->accessibleName(), w->statusNote->text());

    peer_->setAnswering(true);
    QTRY_COMPARE_WITH_TIMEOUT(w->statusNote->text(), QString(), 10000);
    QCOMPARE(w->statusNote->toolTip(), QString());
    QVERIFY(w->外形框1->toolTip().startsWith(QStringLiteral("正常")));
}

void TestReading::renderingKeepsTheFocusedRowQuietly()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 10000);
    RegisterList* list = w->超级列表框1;
    // A real mouse click makes row 5 both the current and the selected row, the two things
    // compared after the next table.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(5, 2)).center());
    QCOMPARE(list->currentItem(), list->topLevelItem(5));
    int rowChanges = 0;
    // Connected after the click, so only changes caused by the second table are counted. A count
    // of 0 also rules out a focus that left the row and came back.
    connect(list, &RegisterList::focusedRowChanged, this, [&rowChanges] { ++rowChanges; });
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 2u, 10000);
    QCOMPARE(list->currentItem(), list->topLevelItem(5));
    QVERIFY(list->topLevelItem(5)->isSelected());
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(rowChanges, 0);
}

void TestReading::autoRefreshRhythm()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    // Selecting the old text first makes the typed keys replace it instead of adding to it.
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "0.2");
    // Taken from the peer's clock, which also stamps the requests, so the two times can be
    // subtracted.
    const qint64 clickedAt = peer_->elapsed();
    click(w->自动读取选择框);
    QCOMPARE(w->时钟2->period(), 200);
    QTRY_VERIFY_WITH_TIMEOUT(peer_->requestTimes(0x03).size() >= 4, 10000);
    const std::vector<qint64> times = peer_->requestTimes(0x03);
    // None at the click itself; then one per period, each answered and rendered.
    QVERIFY2(times[0] - clickedAt >= 190, qPrintable(QString::number(times[0] - clickedAt)));
    // A request held up by a busy machine shortens the gap to the next one, so 150 ms is asked for
    // instead of the full 200.
    for (std::size_t i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 150, qPrintable(QString::number(times[i] - times[i - 1])));
    QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies >= 3, 10000);
}

// On the shortest period readings come faster than the screen shows them:
// the list is drawn at most once a frame, every reading still goes out to the
// log and the trend, and once reading stops the list shows the last answer.
void TestReading::readingsFasterThanTheScreenDrawTheListOnceAFrame()
{
    MainWindow* w = console_->window.get();
    auto* pacer = w->findChild<DrawPacer*>();
    QVERIFY(pacer);
    connectTo(*peer_);
    int readings = 0;
    std::uint16_t lastVoltage = 0;
    connect(&w->session(), &LineSession::reading, this, [&](const MeterReading& reading) {
        ++readings;
        lastVoltage = reading.raw(3);
    });
    int drawings = 0;
    QElapsedTimer drawingFor;
    connect(pacer, &DrawPacer::drawn, this, [&] {
        if (!drawingFor.isValid())
            drawingFor.start();
        ++drawings;
    });
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "0.001");
    click(w->自动读取选择框);
    // The meter's voltage moves while it is read, so each answer differs.
    QElapsedTimer running;
    running.start();
    for (std::uint16_t v = 1000; running.elapsed() < 600; ++v) {
        peer_->setRegister(3, v);
        QTest::qWait(1);
    }
    click(w->自动读取选择框);
    QTest::qWait(200);
    QVERIFY(drawingFor.isValid());
    const qint64 drewForMs = drawingFor.elapsed();
    const int frame = pacer->frameMs();
    qInfo("%d readings, %d drawings in %lld ms, a frame %d ms", readings, drawings, drewForMs, frame);
    QCOMPARE(std::uint64_t(readings), w->assembly().renderedReplies);
    QVERIFY2(drawings <= drewForMs / frame + 1, "more drawings than frames");
    QVERIFY2(drawings < readings, "readings came slower than frames: nothing was shown to be held back");
    QCOMPARE(w->超级列表框1->topLevelItem(3)->text(0), QStringLiteral("%1").arg(lastVoltage, 5, 10, QLatin1Char('0')));
}

void TestReading::equalPeriodKeepsThePhase()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "2");
    const qint64 clickedAt = peer_->elapsed();
    click(w->自动读取选择框);
    QTest::qWait(1400);
    // "2" to "2." and "2.0": still 2000 ms, so the countdown is not restarted
    // (a restart would put the first read at 3400 ms or later).
    QTest::keyClicks(w->隔几秒, ".0");
    QCOMPARE(w->时钟2->period(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!peer_->requestTimes(0x03).empty(), 10000);
    const qint64 first = peer_->requestTimes(0x03).front() - clickedAt;
    // The read is due 2000 ms after the click. The lower limit leaves 50 ms for timer tolerance,
    // the upper one stays well clear of the 3400 ms a restart would give.
    QVERIFY2(first >= 1950 && first < 3000, qPrintable(QString::number(first)));
}

void TestReading::secondsTextThatIsNoNumberStopsWhileTheBoxStaysChecked()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "0.2");
    click(w->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies >= 1, 10000);

    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "abc");
    QCOMPARE(w->时钟2->period(), 0);
    QVERIFY(w->自动读取选择框->isChecked());
    // A request or answer already under way gets 300 ms to finish before the record is cleared.
    // The 700 ms of silence after that cover more than three of the old 200 ms periods.
    QTest::qWait(300);
    peer_->clearReceived();
    QTest::qWait(700);
    QCOMPARE(peer_->received(), QByteArray());

    w->隔几秒->selectAll();
    // The box is still checked, so a valid number is enough to start the timer again, without a
    // click.
    QTest::keyClicks(w->隔几秒, "0.3");
    QCOMPARE(w->时钟2->period(), 300);
    QTRY_VERIFY_WITH_TIMEOUT(!peer_->requestTimes(0x03).empty(), 10000);
}

void TestReading::periodNeverWraps_data()
{
    // The period is the seconds times 1000, held at INT_MAX = 2147483647 ms. 2147484 s would be
    // 2147484000 ms, just beyond it, and 4294967.297 s is 2^32 + 1 ms, which would become 1 ms if
    // it wrapped at 32 bits.
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("hint"); // the seconds box says the text is no period
    QTest::newRow("4294967.297") << "4294967.297" << INT_MAX << false;
    QTest::newRow("2147484") << "2147484" << INT_MAX << false;
    QTest::newRow("4294968") << "4294968" << INT_MAX << false;
    QTest::newRow("1e300") << "1e300" << INT_MAX << false;
    QTest::newRow("2147483.647") << "2147483.647" << INT_MAX << false;
    QTest::newRow("2147483.646") << "2147483.646" << INT_MAX - 1 << false;
    QTest::newRow("0.5") << "0.5" << 500 << false;
    QTest::newRow("0") << "0" << 0 << true;
    QTest::newRow("-1") << "-1" << 0 << true;
    QTest::newRow("abc") << "abc" << 0 << true;
    // 0.0001 s is a tenth of a millisecond, less than the timer can hold, so it ends as 0 and gets
    // the hint like a text that is no number.
    QTest::newRow("0.0001") << "0.0001" << 0 << true;
}

// A period beyond the timer's range is its longest (about 24.8 days), never a
// wrapped short one; a text that gives no period says so on the seconds box.
void TestReading::periodNeverWraps()
{
    QFETCH(QString, seconds);
    QFETCH(int, period);
    QFETCH(bool, hint);
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    QCOMPARE(w->隔几秒->toolTip(), QString());
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, seconds);
    click(w->自动读取选择框);
    QVERIFY(w->自动读取选择框->isChecked());
    QCOMPARE(w->时钟2->period(), period);
    QCOMPARE(!w->隔几秒->toolTip().isEmpty(), hint);
    // The row with 500 ms is left out because it rightly sends a request within the 600 ms. For
    // the others any request here would mean a period that had come out short.
    if (period != 500) {
        QTest::qWait(600);
        QCOMPARE(peer_->received(), QByteArray());
    }
    // Back to a good period: the hint goes.
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "3");
    QCOMPARE(w->隔几秒->toolTip(), QString());
}

void TestReading::uncheckingStopsAutomaticReading()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "0.2");
    click(w->自动读取选择框);
    QTRY_VERIFY_WITH_TIMEOUT(!peer_->requestTimes(0x03).empty(), 10000);
    click(w->自动读取选择框);
    QVERIFY(!w->自动读取选择框->isChecked());
    QCOMPARE(w->时钟2->period(), 0);
    QTest::qWait(300);
    // A read sent just before the box was unchecked belongs to the time before, so it is cleared
    // away; the silence is measured from here.
    peer_->clearReceived();
    QTest::qWait(700);
    QCOMPARE(peer_->received(), QByteArray());
}

void TestReading::followUpTickWhenGreenPutsOneRequestOnTheWire()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    click(w->自动读取选择框); // "3": 3000 ms once the follow-up re-arms it
    w->时钟2->setPeriod(0);
    console_->state.editing = 1;
    w->时钟1->setPeriod(100);
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 10000);
    QCOMPARE(w->时钟1->period(), 0);
    // Re-armed once the follow-up's wait is over, which no longer holds up
    // the answer.
    QTRY_COMPARE_WITH_TIMEOUT(w->时钟2->period(), 3000, 1000);
    QCOMPARE(console_->state.editing, 0);
    QTest::qWait(500);
    QCOMPARE(peer_->received(), ReadRequest);
    QCOMPARE(w->assembly().renderedReplies, 1u);
}

void TestReading::followUpTickWhenRedSendsNothing()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    w->session().lamp().setColour(LampRed);
    w->时钟1->setPeriod(100);
    QTRY_COMPARE_WITH_TIMEOUT(w->时钟1->period(), 0, 5000);
    QTest::qWait(400);
    QCOMPARE(peer_->received(), QByteArray());
    QCOMPARE(w->外形框1->colour(), LampRed);
    QCOMPARE(w->时钟2->period(), 0);
}

void TestReading::followUpTickSendsAtMostOneRequestAfterALongSilence()
{
    MainWindow* w = console_->window.get();
    peer_->setAnswering(false);
    connectTo(*peer_);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 5000);
    // The unanswered request passes the response timeout during the 200 ms wait
    // (or, on a slow machine, before the tick): the second read still stays home.
    QTest::qWait(850);
    // Called directly instead of through the timer, so its end can be stamped as soon as it
    // returns. The tick's own wait lies inside this call.
    w->onFollowUpTick();
    const qint64 tickEnded = peer_->elapsed();
    // A request held back during the tick gets time to reach the peer before the count.
    QTest::qWait(300);
    const std::vector<qint64> reads = peer_->requestTimes(0x03);
    // The first entry is the read clicked above, so two entries mean that the tick added one.
    QVERIFY2(reads.size() <= 2, qPrintable(QString::number(reads.size())));
    // A read of the tick that went out came from its first read: sent before
    // the 200 ms wait, or, when the first request had not yet passed its
    // response timeout, held back until it did.
    if (reads.size() == 2)
        QVERIFY2(tickEnded - reads[1] >= 100 || reads[1] - reads[0] >= MainWindow::ResponseTimeoutMs,
                 qPrintable(QStringLiteral("%1 ms before the end of the tick, %2 ms after the first")
                                .arg(tickEnded - reads[1]).arg(reads[1] - reads[0])));
}

void TestReading::unpluggedAdapter()
{
    MainWindow* w = console_->window.get();
    connectTo(*peer_);
    peer_->unplug();
    // Nothing is clicked here: the console notices the loss by itself and closes the port. The
    // button keeps its disconnect caption, so the next click on it only puts the state back to
    // grey, and it takes a second one to connect.
    QTRY_COMPARE_WITH_TIMEOUT(w->外形框1->colour(), LampRed, 10000);
    QVERIFY(!w->端口1->isOpen());
    QCOMPARE(w->联机按钮->text(), QStringLiteral("断开"));
    QVERIFY2(w->外形框1->toolTip().contains(QStringLiteral("连接丢失")), qPrintable(w->外形框1->toolTip()));

    click(w->读取数据);
    QCOMPARE(w->外形框1->colour(), LampRed);
    click(w->联机按钮);
    QCOMPARE(w->外形框1->colour(), LampGrey);
    QCOMPARE(w->联机按钮->text(), QStringLiteral("联机"));

    // The adapter back under a new name.
    PtyPeer again;
    // The mapping is looked up at connecting, so the new path takes effect in the running console.
    w->settingsStore().settings().setValue("ports/COM1", again.devicePath());
    click(w->联机按钮);
    QVERIFY(w->端口1->isOpen());
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, 10000);
    // The new peer has one request and nothing else: the read clicked while the line was down was
    // not kept and sent later.
    QCOMPARE(again.received(), ReadRequest);
}

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
