/*
 * Drives the register list with real mouse and key events and checks what goes out on the serial
 * line as a result. init() gives each test a new pseudo-terminal peer, maps COM1 to it and opens a
 * Console on it. connectAndRead() then loads the table of 42 rows and clears the peer's record, so
 * received() and requestTimes() afterwards hold only what the edit caused. A committed edit is
 * expected to pass from the cell editor to a function 06 write, then to one follow-up read that
 * refreshes the table, with console_->state showing how far it has got.
 */
#include "consoletest.h"
#include "editgesture.h"
#include "ptypeer.h"

#include "console/lampwidget.h"
#include "session/periodtimer.h"
#include "console/registerlist.h"
#include "modbus/replyassembly.h"
#include "monitor/linkmonitor.h"
#include "serial/serialchannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

// Modbus RTU, CRC last: device 1, function 03, from register 0, 0x2A = 42 registers, which is why
// the table has 42 rows.
const QByteArray ReadRequest = hex("01 03 00 00 00 2A C4 15");

// Opens the settings afresh on each call, so a test compares what was stored and not a value kept
// from an earlier look.
QString stored(const char* name)
{
    auto settings = SettingsStore::openUserSettings();
    return QString::fromStdString(SettingsStore(*settings).readSetting(std::string("Software\\QRVL_PM4\\") + name));
}

} // namespace

// Editing through the list's own gestures, against a peer on a pseudo-terminal
// that records what reaches it and answers like the meter.
class TestEditing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each row of a _data table too, so no row sees
    // registers or settings changed by the row before.
    void init();
    void cleanup();

    void eventsArriveInOrder_data();
    void eventsArriveInOrder();
    void onlyColumnZeroOpensAnEditor();
    void arrowKeysAndClicksChangeTheFocusedRow();
    void committedEdit_data();
    void committedEdit();
    void escapeWritesNothingAndReadingResumes();
    void beginningAnEditStopsAutomaticReadingAndTheFollowUpReArmsIt();
    void bytesDuringAnEditOnlyTurnTheLampGreen();
    void commitByClickingAnotherRowWritesOnce();
    void editLeftForAnotherControlIsCommittedAtOnce();
    void committedEditWithThePortClosedSendsNothing();
    void writeDuringAnAnswerWaitsForItsEnd();
    void unansweredWriteIsSaid_data();
    void unansweredWriteIsSaid();
    void writtenLimitIsShownFromTheMetersOwnValue();

private:
    // Private but not slots: Qt Test would run a private slot as a test of its own.
    void connectAndRead();
    void recordEvents(QStringList& events);

    // Declared in the order they are built. Members are destroyed in reverse, so the window goes
    // before the peer it talks to, and the configuration goes last.
    std::unique_ptr<TemporaryConfig> config_;
    std::unique_ptr<PtyPeer> peer_;
    std::unique_ptr<Console> console_;
};

void TestEditing::initTestCase()
{
    // One temporary configuration serves the whole run; init() only resets its contents.
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestEditing::init()
{
    peer_ = std::make_unique<PtyPeer>();
    QVERIFY(peer_->isValid());
    // The peer must exist by now, since its device path is known only once the pseudo-terminal is
    // open, and the mapping has to be in place before the Console is built.
    TemporaryConfig::reset({{"ports/COM1", peer_->devicePath()}});
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
}

void TestEditing::cleanup()
{
    // The window goes first, while the other end of its port is still there.
    console_.reset();
    peer_.reset();
}

// Leaves the port open and one table shown. A test that needs certain register values in the first
// table sets them on the peer before calling this.
void TestEditing::connectAndRead()
{
    MainWindow* w = console_->window.get();
    click(w->联机按钮);
    // No waiting here: the port has to be open by the time the click returns.
    QVERIFY(w->端口1->isOpen());
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, 10000);
    // Rows alone do not prove the reply was handled to its end, so the count of rendered replies
    // is awaited as well. Later checks build on its being exactly 1 here.
    QTRY_COMPARE_WITH_TIMEOUT(w->assembly().renderedReplies, 1u, 10000);
    // Drops the first read request from the record; without this the exact comparisons of
    // received() would all begin with it.
    peer_->clearReceived();
}

// Turns the list's signals into short texts in one shared list, so that their order across
// different signals can be compared at once.
void TestEditing::recordEvents(QStringList& events)
{
    RegisterList* list = (*console_)->超级列表框1;
    connect(list, &RegisterList::editBegins, this, [&events](int row) { events << QStringLiteral("begin %1").arg(row); });
    // The cell's text is read while the signal is being handled: "end 9 77" therefore also proves
    // that the new text was in the cell before editEnds was emitted, and "end 9 cancelled 01000"
    // that the old one was back.
    connect(list, &RegisterList::editEnds, this, [&events, list](int row, bool cancelled) {
        events << QStringLiteral("end %1%2 %3").arg(row).arg(cancelled ? " cancelled" : "").arg(QString::fromStdString(list->getCellText(row)));
    });
    connect(list, &RegisterList::focusedRowChanged, this, [&events, list] { events << QStringLiteral("row %1").arg(list->indexOfTopLevelItem(list->currentItem())); });
    connect(list, &RegisterList::gotFocus, this, [&events] { events << QStringLiteral("focus"); });
}

void TestEditing::eventsArriveInOrder_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("clicks, Enter") << "clicks" << "Enter" << QStringList{"begin 9", "end 9 77", "focus"};
    QTest::newRow("F2, Enter") << "F2" << "Enter" << QStringList{"begin 9", "end 9 77", "focus"};
    QTest::newRow("clicks, Escape") << "clicks" << "Escape" << QStringList{"begin 9", "end 9 cancelled 01000", "focus"};
    // The click that ends the edit also moves the focused row, and that must be told last: a
    // handler of "row 11" may rely on the edit of row 9 being over.
    QTest::newRow("clicks, another row") << "clicks" << "row 11" << QStringList{"begin 9", "end 9 77", "focus", "row 11"};
    // No "focus" at the end, because the keyboard focus goes to the button and not back to the
    // list.
    QTest::newRow("clicks, 读取数据") << "clicks" << "button" << QStringList{"begin 9", "end 9 77"};
}

void TestEditing::eventsArriveInOrder()
{
    QFETCH(QString, gesture);
    QFETCH(QString, ending);
    QFETCH(QStringList, expected);
    MainWindow* w = console_->window.get();
    // Set before the first read, so the cell holds 01000 when the edit begins and the Escape row
    // has a text to return to.
    peer_->setRegister(9, 1000);
    connectAndRead();
    RegisterList* list = w->超级列表框1;

    QStringList events;
    recordEvents(events);
    QLineEdit* editor = gesture == "F2" ? openEditorByF2(list, 9) : openEditorByClicks(list, 9);
    QVERIFY(editor);
    QCOMPARE(list->editorRow(), 9);
    // Opening the editor itself gives focus and row events that depend on the gesture. They are
    // cut off up to "begin 9"; had that event not come, the whole list would be erased and the
    // next comparison would fail.
    events.erase(events.begin(), std::find(events.begin(), events.end(), QStringLiteral("begin 9")));
    QCOMPARE(events, QStringList{"begin 9"});

    replaceText(editor, "77");
    if (ending == "Enter") {
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (ending == "Escape") {
        QTest::keyClick(editor, Qt::Key_Escape);
    } else if (ending == "button") {
        QTest::mouseClick(w->读取数据, Qt::LeftButton);
    } else {
        // Column 2 of row 11: a click there moves the row but cannot open a second editor, which
        // would add a "begin 11".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(11, 2)).center());
    }
    // Leaves time for events that arrive late, so a surplus one makes the comparison fail too.
    QTest::qWait(50);
    QCOMPARE(events, expected);
}

void TestEditing::onlyColumnZeroOpensAnEditor()
{
    MainWindow* w = console_->window.get();
    connectAndRead();
    RegisterList* list = w->超级列表框1;
    int begins = 0;
    connect(list, &RegisterList::editBegins, this, [&begins] { ++begins; });
    // Two separate clicks on one cell are the gesture tried in columns 1 to 4. The pause is longer
    // than the double-click interval, so the second click does not count as a double click and an
    // editor opened with a delay would be there to be seen.
    for (int column = 1; column < 5; ++column) {
        const QPoint cell = list->visualRect(list->model()->index(4, column)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::qWait(QApplication::doubleClickInterval() + 150);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::qWait(QApplication::doubleClickInterval() + 150);
        QVERIFY2(!qobject_cast<QLineEdit*>(QApplication::focusWidget()), qPrintable(QString::number(column)));
    }
    QCOMPARE(begins, 0);
    // Selecting cells must not cause traffic either.
    QCOMPARE(peer_->received(), QByteArray());
}

void TestEditing::arrowKeysAndClicksChangeTheFocusedRow()
{
    MainWindow* w = console_->window.get();
    connectAndRead();
    RegisterList* list = w->超级列表框1;
    QStringList events;
    recordEvents(events);
    // The first click gives the list the focus and then selects row 3. Down twice and Up once lead
    // over 4 and 5 back to 4, so the last click, on row 4, finds its row focused already.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 4)).center());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    // A click on the row that has the focus already changes nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(4, 1)).center());
    QCOMPARE(events, QStringList({"focus", "row 3", "row 4", "row 5", "row 4"}));
    // Moving through the rows sends nothing, even after a short wait.
    QTest::qWait(200);
    QCOMPARE(peer_->received(), QByteArray());
}

void TestEditing::committedEdit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("write"); // empty: nothing may be written
    QTest::addColumn<QString>("deviceId");
    // The stored ID is one less than the address shown: device 7 is stored as 6, and the initial
    // device 1 as 0.
    QTest::addColumn<QString>("storedId");
    // The follow-up read, addressed to the device ID in force after the edit; for register 0 that
    // is the new one.
    QTest::addColumn<QByteArray>("laterRead");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("note"); // in the note beside the list; empty: none

    const QByteArray nothing;
    const QString notANumber = QStringLiteral("不是整数");
    const QString notAnAddress = QStringLiteral("设备地址须为 1 到 247");
    // Said when the typed number lies outside the register's range and the nearest limit is
    // written instead: 9 in row 27 goes out as 5, -3 in row 25 as 0, and 4294968296 in row 9 as
    // 0x2710 = 10000. That last number is 2^32 + 1000, so cutting it to 32 bits would have written
    // 1000.
    const QString clamped = QStringLiteral("超出范围");

    // Register 0 takes the unicast addresses 1..247 only, then its limit 50.
    // Every other text is checked without the window (tst_editvalue).
    for (const char* typed : {"0", "248", "-5"})
        QTest::addRow("register 0, %s", typed) << 0 << typed << nothing << "1" << "0" << ReadRequest << "" << notAnAddress;
    QTest::newRow("register 0, abc") << 0 << "abc" << nothing << "1" << "0" << ReadRequest << "" << notANumber;
    // The write still goes to device 1, which has to hear of its new address; only the read after
    // it is addressed to device 7.
    QTest::newRow("register 0, 7") << 0 << "7" << hex("01 06 00 00 00 07 C8 08") << "7" << "6"
                                   << hex("07 03 00 00 00 2A C4 73") << "" << "";
    // 247 passes as an address but exceeds the register's limit, so 50 (0x32) is written. The
    // device ID, the stored ID and the follow-up read must go by the 50 and not by the text typed.
    QTest::newRow("register 0, 247") << 0 << "247" << hex("01 06 00 00 00 32 08 1F") << "50" << "49"
                                     << hex("32 03 00 00 00 2A C1 D6") << "" << clamped;
    QTest::newRow("register 27, 9") << 27 << "9" << hex("01 06 00 1B 00 05 39 CE") << "1" << "0" << ReadRequest << ""
                                    << clamped;
    QTest::newRow("register 25, -3") << 25 << "-3" << hex("01 06 00 19 00 00 58 0D") << "1" << "0" << ReadRequest << ""
                                     << clamped;
    // 1200 is 0x04B0 on the wire and 12.00V in column 1, so this register counts hundredths of a
    // volt.
    QTest::newRow("register 12, 1200") << 12 << "1200" << hex("01 06 00 0C 04 B0 4A BD") << "1" << "0" << ReadRequest
                                       << "12.00V" << "";
    // Full-width digits are read as the plain number 12 (0x0C).
    QTest::newRow("１２") << 9 << "１２" << hex("01 06 00 09 00 0C 59 CD") << "1" << "0" << ReadRequest << "" << "";
    // Blanks around the number are ignored: 42 is 0x2A.
    QTest::newRow("  42 ") << 9 << "  42 " << hex("01 06 00 09 00 2A D8 17") << "1" << "0" << ReadRequest << "" << "";
    // Above the limit however large: never wrapped.
    QTest::newRow("4294968296") << 9 << "4294968296" << hex("01 06 00 09 27 10 43 F4") << "1" << "0" << ReadRequest
                                << "" << clamped;
    // Refused as a whole: neither the leading 1 here nor the 12 of 12.9 may be written as if it
    // were the entire text.
    QTest::newRow("1e3") << 9 << "1e3" << nothing << "1" << "0" << ReadRequest << "" << notANumber;
    QTest::newRow("12.9") << 9 << "12.9" << nothing << "1" << "0" << ReadRequest << "" << notANumber;
}

void TestEditing::committedEdit()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QByteArray, write);
    QFETCH(QString, deviceId);
    QFETCH(QString, storedId);
    QFETCH(QByteArray, laterRead);
    QFETCH(QString, shown);
    QFETCH(QString, note);
    MainWindow* w = console_->window.get();
    connectAndRead();
    // The starting point for storedId: 0 stands for device 1, so a row that expects "0" at the end
    // expects no change.
    QCOMPARE(stored("Modbus_id"), QStringLiteral("0"));
    // Kept to show that a refused text does not stay in the cell.
    const QString before = w->超级列表框1->topLevelItem(row)->text(0);

    QLineEdit* editor = openEditorByClicks(w->超级列表框1, row);
    QVERIFY(editor);
    replaceText(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // A refused text leaves the row as it was, and says why.
    if (!note.isEmpty())
        QTRY_VERIFY2_WITH_TIMEOUT(w->statusNote->text().contains(note), qPrintable(w->statusNote->text()), 5000);
    if (write.isEmpty())
        QCOMPARE(w->超级列表框1->topLevelItem(row)->text(0), before);

    // The write at once, then the follow-up read 100 ms later once the meter has echoed it.
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), write + laterRead, 10000);
    if (note.isEmpty())
        QCOMPARE(w->statusNote->text(), QString());
    // For a refused text or another register this must still be the old device; for register 0 it
    // follows the value written.
    QCOMPARE(w->设备ID->currentText(), deviceId);
    QCOMPARE(stored("Modbus_id"), storedId);
    QCOMPARE(console_->state.editRow, row);
    QCOMPARE(console_->state.editPending, 0);
    // Awaited, because the edit counts as going on until its follow-up is done, somewhat later
    // than the bytes have gone out.
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.editing, 0, 5000);
    if (!shown.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItem(row)->text(1), shown, 10000);
    // Exactly one follow-up read: nothing else goes out.
    QTest::qWait(400);
    // Compared again after a pause, which would catch a second write or a repeated read.
    QCOMPARE(peer_->received(), write + laterRead);
    // The note is still there to be read after the table read back for the
    // edit, and goes with the next one.
    if (!note.isEmpty()) {
        QVERIFY2(w->statusNote->text().contains(note), qPrintable(w->statusNote->text()));
        // Counted before the click, so the wait below ends only with a table newer than the one
        // the edit itself brought.
        const int tables = w->assembly().renderedReplies;
        click(w->读取数据);
        QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies > tables, 10000);
        QCOMPARE(w->statusNote->text(), QString());
    }
}

void TestEditing::escapeWritesNothingAndReadingResumes()
{
    MainWindow* w = console_->window.get();
    peer_->setRegister(7, 950);
    connectAndRead();
    QLineEdit* editor = openEditorByClicks(w->超级列表框1, 7);
    QVERIFY(editor);
    replaceText(editor, "3");
    // Changed while the editor is open. The cell must first return to the old 00950 and may show
    // 00949 only after the follow-up read, which tells restoring the text apart from reading it
    // anew.
    peer_->setRegister(7, 949); // the meter's counter moves on meanwhile
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(w->超级列表框1->topLevelItem(7)->text(0), QStringLiteral("00950"));

    // No write; the follow-up read comes as after a committed edit.
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItem(7)->text(0), QStringLiteral("00949"), 10000);
    QCOMPARE(console_->state.editing, 0);
    QCOMPARE(console_->state.editPending, 0);
    // Received bytes equal to one read request exclude a write already; this asks the peer's own
    // record of function 06 requests.
    QVERIFY(peer_->requestTimes(0x06).empty());
}

void TestEditing::beginningAnEditStopsAutomaticReadingAndTheFollowUpReArmsIt()
{
    MainWindow* w = console_->window.get();
    connectAndRead();
    // Selects the old text so that the typed 0.3 replaces it. In seconds that makes a period of
    // 300 ms, the value awaited further down.
    w->隔几秒->selectAll();
    QTest::keyClicks(w->隔几秒, "0.3");
    click(w->自动读取选择框);
    // connectAndRead() accounts for the first table, so a second one proves that the timer reads
    // by itself.
    QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies >= 2, 10000);

    // -1 is no period, so the check below cannot pass before the lambda has run. The queued
    // connection lets it run after the slots connected directly to editBegins, and so it sees what
    // they did to the timer.
    int periodAtBegin = -1;
    connect(w->超级列表框1, &RegisterList::editBegins, this, [&] { periodAtBegin = w->时钟2->period(); },
            Qt::QueuedConnection);
    QLineEdit* editor = openEditorByClicks(w->超级列表框1, 9);
    QVERIFY(editor);
    // Period 0 means the timer is stopped. The check box stays ticked all the same: it keeps the
    // wish to read automatically, from which the follow-up starts the timer again.
    QCOMPARE(w->时钟2->period(), 0);
    QTRY_COMPARE(periodAtBegin, 0);
    QVERIFY(w->自动读取选择框->isChecked());

    // While the editor is open nothing is read.
    QTest::qWait(200);
    // The 200 ms before this let an exchange begun before the edit run out. The 900 ms after it
    // are three periods of 300 ms, in which a running timer would have read.
    peer_->clearReceived();
    QTest::qWait(900);
    QCOMPARE(peer_->received(), QByteArray());

    replaceText(editor, "5");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w->时钟2->period(), 300, 5000);
    // One read is the follow-up; the others can only come from the timer running again. The write
    // must not be repeated along with them.
    QTRY_VERIFY_WITH_TIMEOUT(peer_->requestTimes(0x03).size() >= 3, 10000);
    QCOMPARE(peer_->requestTimes(0x06).size(), std::size_t(1));
}

void TestEditing::bytesDuringAnEditOnlyTurnTheLampGreen()
{
    MainWindow* w = console_->window.get();
    connectAndRead();
    QLineEdit* editor = openEditorByClicks(w->超级列表框1, 9);
    QVERIFY(editor);
    // Set to red by hand, so that the green awaited below must have come from the bytes that
    // arrive.
    w->session().lamp().setColour(LampRed);
    const std::size_t rendered = w->assembly().renderedReplies;
    // A complete valid reply that nobody asked for. During an edit it may neither be collected
    // (replyCount and replyText stay empty) nor drawn, since a new table would overwrite the row
    // being edited.
    peer_->send(peer_->readReply());
    QTRY_COMPARE_WITH_TIMEOUT(w->外形框1->colour(), LampGreen, 5000);
    QTest::qWait(200);
    QCOMPARE(console_->state.replyCount, 0);
    QCOMPARE(w->assembly().replyText, std::string());
    QCOMPARE(w->assembly().renderedReplies, rendered);
    QVERIFY(editor->isVisible());
    // Ends the edit, so that cleanup() does not take the window down with an editor open.
    QTest::keyClick(editor, Qt::Key_Escape);
}

void TestEditing::commitByClickingAnotherRowWritesOnce()
{
    MainWindow* w = console_->window.get();
    connectAndRead();
    RegisterList* list = w->超级列表框1;
    QLineEdit* editor = openEditorByClicks(list, 9);
    QVERIFY(editor);
    replaceText(editor, "321");
    // One click both ends the editor and moves the row, two events that could each commit the
    // edit. The exact bytes below allow one write, 321 = 0x0141, and one read.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(14, 0)).center());
    QTRY_COMPARE_WITH_TIMEOUT(peer_->requestTimes(0x03).size(), std::size_t(1), 10000);
    QTest::qWait(300);
    QCOMPARE(peer_->received(), PtyPeer::withCrc(hex("01 06 00 09 01 41")) + ReadRequest);
    QCOMPARE(peer_->registerValue(9), 321);
}

// Typed 888 in row 12, then a click on 读取数据: written at once, automatic
// reading resumes, and a click on another row much later writes nothing.
void TestEditing::editLeftForAnotherControlIsCommittedAtOnce()
{
    MainWindow* w = console_->window.get();
    peer_->setRegister(12, 1300);
    connectAndRead();
    w->隔几秒->setText(QStringLiteral("0.3"));
    click(w->自动读取选择框);
    RegisterList* list = w->超级列表框1;
    QLineEdit* editor = openEditorByClicks(list, 12);
    QVERIFY(editor);
    replaceText(editor, "888");
    // Automatic reading ran until the editor opened; its requests are dropped so that the write
    // can be required to come first.
    peer_->clearReceived();
    QTest::mouseClick(w->读取数据, Qt::LeftButton);
    // Checked straight after the click, without waiting: leaving the editor commits the edit at
    // once and does not put it off to the next click in the list.
    QCOMPARE(console_->state.editPending, 0);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->requestTimes(0x06).size(), std::size_t(1), 5000);
    // 888 is 0x0378. The write has to go ahead of the read that the clicked button asks for, or
    // the table would bring back the old value.
    QVERIFY(peer_->received().startsWith(hex("01 06 00 0C 03 78 49 1B")));
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItem(12)->text(0), QStringLiteral("00888"), 5000);

    // The meter moves on; reading goes on by itself.
    peer_->setRegister(12, 1500);
    // Nobody touches the window here, so 01500 can only come by a read of its own accord.
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItem(12)->text(0), QStringLiteral("01500"), 5000);
    // The follow-up's own read may bring it, before the refresh is re-armed.
    QTRY_COMPARE_WITH_TIMEOUT(w->时钟2->period(), 300, 1000);
    // 1500 ms hold five periods of 300 ms; three reads are enough, which leaves room for a slow
    // machine.
    const std::size_t readsBefore = peer_->requestTimes(0x03).size();
    QTest::qWait(1500);
    QVERIFY2(peer_->requestTimes(0x03).size() >= readsBefore + 3,
             qPrintable(QStringLiteral("%1 reads in 1.5 s").arg(peer_->requestTimes(0x03).size() - readsBefore)));

    // An edit still pending would be committed by this click and write 888 over the 1500 now in
    // the meter. The register value and the single write show that none was left.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(20, 0)).center());
    QTest::qWait(500);
    QCOMPARE(peer_->requestTimes(0x06).size(), std::size_t(1));
    QCOMPARE(peer_->registerValue(12), 1500);
}

void TestEditing::committedEditWithThePortClosedSendsNothing()
{
    MainWindow* w = console_->window.get();
    connectAndRead();
    // The same button closes the port again. The table stays, so a row can still be edited.
    click(w->联机按钮);
    QCOMPARE(w->外形框1->colour(), LampGrey);
    QCOMPARE(w->超级列表框1->topLevelItemCount(), 42);

    QLineEdit* editor = openEditorByClicks(w->超级列表框1, 0);
    QVERIFY(editor);
    replaceText(editor, "9");
    QTest::keyClick(editor, Qt::Key_Return);
    // The lamp goes from grey to red when the write finds no open port.
    QTRY_COMPARE_WITH_TIMEOUT(w->外形框1->colour(), LampRed, 5000);
    // Register 0 still moves the device ID and remembers it.
    QCOMPARE(w->设备ID->currentText(), QStringLiteral("9"));
    QCOMPARE(stored("Modbus_id"), QStringLiteral("8"));
    // Period 0 again means stopped: no timer is left running for an answer that cannot come.
    QTRY_COMPARE_WITH_TIMEOUT(w->时钟1->period(), 0, 5000);
    QTest::qWait(300);
    QCOMPARE(peer_->received(), QByteArray());
    // The cell keeps the text as typed, since no read follows to replace it.
    QCOMPARE(w->超级列表框1->topLevelItem(0)->text(0), QStringLiteral("9"));
}

// On a two-wire line a write sent while the meter still answers collides
// with the answer: it goes out once the answer is in.
void TestEditing::writeDuringAnAnswerWaitsForItsEnd()
{
    MainWindow* w = console_->window.get();
    connectAndRead();
    // The peer now only records, so the test itself can send the answer in two parts and choose
    // the moment of the write between them.
    peer_->setAnswering(false);
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 5000);
    peer_->clearReceived();
    const QByteArray reply = peer_->readReply();
    // 40 of the answer's 89 bytes (3 of header, 84 of data, 2 of CRC). Waiting until they are
    // counted makes sure that the write below falls into an answer already begun.
    peer_->send(reply.left(40));
    QTRY_COMPARE_WITH_TIMEOUT(console_->state.replyCount, 40, 5000);

    // As a committed edit writes (the editor's gestures take longer than
    // the answer may pause).
    w->writeRegister(12, 888);
    QTest::qWait(300);
    QCOMPARE(peer_->received(), QByteArray());

    peer_->send(reply.mid(40));
    QTRY_VERIFY_WITH_TIMEOUT(peer_->received().startsWith(hex("01 06 00 0C 03 78 49 1B")), 5000);
    // The second table is complete: holding the write back has not cost the answer that was under
    // way.
    QCOMPARE(w->assembly().renderedReplies, 2u);
}

// A write the meter does not take is not left looking written: the note says
// so, with the value, and the counters count it.
void TestEditing::unansweredWriteIsSaid_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("counted");
    QTest::newRow("nothing") << QByteArray() << QStringLiteral("第 12 行的 888 未写入：仪表无应答")
                             << QStringLiteral("超时 1");
    // 0x86 is function 06 with the top bit set, the Modbus mark of an exception, and 03 its code.
    // A refusal counts as an error, silence as a timeout.
    QTest::newRow("01 86 03 02 61") << hex("01 86 03 02 61")
                                    << QStringLiteral("第 12 行的 888 未写入：仪表拒绝（异常码 03）")
                                    << QStringLiteral("错 1");
}

void TestEditing::unansweredWriteIsSaid()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, note);
    QFETCH(QString, counted);
    MainWindow* w = console_->window.get();
    connectAndRead();
    // Only after the first table has been read, for without answers there would be no rows to
    // edit.
    peer_->setAnswering(false);
    QLineEdit* editor = openEditorByClicks(w->超级列表框1, 12);
    QVERIFY(editor);
    replaceText(editor, "888");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(peer_->received().startsWith(hex("01 06 00 0C 03 78 49 1B")), 5000);
    // With an empty answer nothing is sent, and the note must come from the timeout alone.
    if (!answer.isEmpty())
        peer_->send(answer);
    QTRY_VERIFY2_WITH_TIMEOUT(w->statusNote->text().contains(note), qPrintable(w->statusNote->text()), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(w->linkMonitor->countersLabel()->text().contains(counted),
                              qPrintable(w->linkMonitor->countersLabel()->text()), 5000);
}

void TestEditing::writtenLimitIsShownFromTheMetersOwnValue()
{
    // The simulated meter renders nothing of ours: what comes back is its own register.
    QProcess sim;
    sim.setProgram(QStringLiteral(METER_SIM_PATH));
    sim.setArguments({"--frozen", "--dump"});
    sim.start();
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    // The simulator's first line names its device, which has to be known before the port can be
    // mapped.
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    // The window from init() still points at the peer. It is replaced by one built after COM1 has
    // been mapped to the simulator; cleanup() destroys the new one.
    console_.reset();
    TemporaryConfig::reset({{"ports/COM1", device}});
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
    MainWindow* w = console_->window.get();

    click(w->联机按钮);
    QVERIFY(w->端口1->isOpen());
    click(w->读取数据);
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, 10000);
    QCOMPARE(w->超级列表框1->topLevelItem(12)->text(1), QStringLiteral("14.60V"));

    QLineEdit* editor = openEditorByClicks(w->超级列表框1, 12);
    QVERIFY(editor);
    replaceText(editor, "1200");
    QTest::keyClick(editor, Qt::Key_Return);
    // The simulator starts with 14.60V here, so the change to 12.00V takes both the write and a
    // read back of the register.
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItem(12)->text(1), QStringLiteral("12.00V"), 10000);
    QCOMPARE(w->超级列表框1->topLevelItem(12)->text(0), QStringLiteral("01200"));

    QByteArray dump;
    // readAll() takes what is there out of the buffer, and a line may come in pieces. The output
    // is therefore gathered over the repeated tries before it is searched.
    QTRY_VERIFY_WITH_TIMEOUT((dump += sim.readAll()).contains("write 12 1200"), 5000);
    // Ended and waited for here, since a QProcess destroyed while its program runs kills it with a
    // warning.
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
}

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
