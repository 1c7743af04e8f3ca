// The main window's details as a newcomer meets them: the seconds box, the
// lists, the COM marks, the table's scroll bar, the keyboard, copying rows,
// and what is remembered for the next start.
#include "consoletest.h"
#include "editgesture.h"
#include "ptypeer.h"

#include "console/registerlist.h"
#include "console/sentencecheckbox.h"
#include "finder/portdiscovery.h"
#include "monitor/linkmonitor.h"
#include "monitor/monitorwindow.h"
#include "record/logcontrols.h"
#include "serial/serialchannel.h"
#include "session/periodtimer.h"
#include "trend/trendcontrols.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// What F5 must send: Modbus RTU, device 1, function 3, 42 registers (0x2A) from address 0, then
// the CRC.
const QByteArray ReadRequest = hex("01 03 00 00 00 2A C4 15");

QString shownStatus(MainWindow* w)
{
    return w->statusNote->text();
}

} // namespace

// Each test starts from a fresh peer that answers, a configuration reset to the COM1 path, and a
// window built on both. The tests of what is remembered build a further window without resetting
// the configuration in between, so it finds what the one before it stored.
class TestWindowDetails : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondsBoxGrowsToItsText_data();
    void secondsBoxGrowsToItsText();
    void invalidPeriodIsSaid();
    void listsShowAboutTwentyItems_data();
    void listsShowAboutTwentyItems();
    void presentComNumbersAreMarked();
    void emptyTableHasNoHorizontalBar();
    void pauseWhileEditingIsSaid();
    void keys_data();
    void keys();
    void escapeClosesAToolWindow();
    void copiesRows();
    void settingsAreRememberedForTheNextStart();
    void placesAreRemembered();

private:
    // This hides QObject::connect inside the class: a signal connection written here needs the
    // qualified name.
    void connect();
    void read();

    std::unique_ptr<TemporaryConfig> config_;
    std::unique_ptr<PtyPeer> peer_;
    std::unique_ptr<Console> console_;
};

void TestWindowDetails::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestWindowDetails::init()
{
    peer_ = std::make_unique<PtyPeer>();
    QVERIFY(peer_->isValid());
    TemporaryConfig::reset({{"ports/COM1", peer_->devicePath()}});
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
}

void TestWindowDetails::cleanup()
{
    console_.reset();
    peer_.reset();
}

void TestWindowDetails::connect()
{
    click((*console_)->联机按钮);
    QVERIFY((*console_)->端口1->isOpen());
}

void TestWindowDetails::read()
{
    MainWindow* w = console_->window.get();
    // The count is compared with its value before the click, so a second read waits for its own
    // reply and not for the rows the first one left.
    const auto before = w->assembly().renderedReplies;
    click(w->读取数据);
    QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies > before, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, 10000);
}

void TestWindowDetails::secondsBoxGrowsToItsText_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::newRow("3") << "3";
    QTest::newRow("0.25") << "0.25";
    QTest::newRow("0.125") << "0.125";
    QTest::newRow("3600.5") << "3600.5";
}

void TestWindowDetails::secondsBoxGrowsToItsText()
{
    QFETCH(QString, seconds);
    MainWindow* w = console_->window.get();
    QLineEdit* box = w->隔几秒;
    box->setText(seconds);
    // The whole text inside the frame and the line edit's own margins.
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    QVERIFY2(box->fontMetrics().horizontalAdvance(seconds) <= box->width() - 2 * frame - 4,
             qPrintable(QStringLiteral("%1 px").arg(box->width())));
    // The lower limit: a single digit must not shrink the box below 24 pixels.
    QVERIFY(box->width() >= 24);
    // Still in the sentence, clear of its two pieces and of the read button.
    auto* sentence = w->自动读取选择框;
    // The two rectangles are in the check box's own coordinates; moved by its pos() they can be
    // compared with the geometry of the seconds box. right() is the last pixel inside a QRect, so
    // the strict < below rules out even one shared column.
    const QRect before = sentence->beforeRect().translated(sentence->pos());
    const QRect after = sentence->afterRect().translated(sentence->pos());
    QVERIFY(before.right() < box->x());
    QVERIFY(box->geometry().right() < after.left());
    QVERIFY(after.right() < w->读取数据->x());
    QVERIFY(w->读取数据->geometry().right() < w->width());
}

void TestWindowDetails::invalidPeriodIsSaid()
{
    MainWindow* w = console_->window.get();
    const QString said = QStringLiteral("刷新间隔无效：请输入大于 0 的秒数（最小 0.001）");
    w->隔几秒->setText(QStringLiteral("0"));
    // Unticked, it is only the tooltip's.
    QCOMPARE(w->隔几秒->toolTip(), said);
    QCOMPARE(w->statusNote->text(), QString());
    click(w->自动读取选择框);
    QVERIFY(w->自动读取选择框->isChecked());
    // Ticked with an invalid text, the box stays ticked but the timer stands still, period 0. The
    // valid text below starts it without another click: 2 s = 2000 ms.
    QCOMPARE(w->时钟2->period(), 0);
    QCOMPARE(shownStatus(w), said);
    w->隔几秒->setText(QStringLiteral("2"));
    QCOMPARE(w->statusNote->text(), QString());
    QCOMPARE(w->时钟2->period(), 2000);
}

void TestWindowDetails::listsShowAboutTwentyItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("items");
    QTest::newRow("设备ID") << "设备ID" << 50;
    QTest::newRow("串口号") << "串口号" << 20;
    QTest::newRow("波特率") << "波特率" << 7;
}

void TestWindowDetails::listsShowAboutTwentyItems()
{
    QFETCH(QString, name);
    QFETCH(int, items);
    auto* list = console_->window->findChild<QComboBox*>(name);
    QVERIFY(list);
    QCOMPARE(list->count(), items);
    list->showPopup();
    QAbstractItemView* view = list->view();
    // Row and viewport heights are measured once the popup is on the screen and laid out.
    QTRY_VERIFY(view->window()->isVisible());
    const int row = view->sizeHintForRow(0);
    QVERIFY(row > 0);
    // Whole rows only: a viewport of 390 pixels with rows of 19 gives 20.
    const int shown = view->viewport()->height() / row;
    list->hidePopup();
    // The limits follow the length of the list: 50 items allow 19 to 21 rows, 20 items 19 or 20,
    // and 7 items exactly 7, so a short list must not be padded out.
    QVERIFY2(shown >= std::min(items, 19) && shown <= std::min(items, 21), qPrintable(QString::number(shown)));
}

void TestWindowDetails::presentComNumbersAreMarked()
{
    MainWindow* w = console_->window.get();
    TemporaryConfig::reset({{"ports/COM1", peer_->devicePath()}, {"ports/COM3", peer_->devicePath()}});
    // The window is already built with its settings open; sync() has them take in the ports just
    // written from outside.
    w->settingsStore().settings().sync();
    PresentPort port;
    port.systemLocation = peer_->devicePath();
    port.stablePath = port.systemLocation;
    w->setPresentPorts({port});
    // COM1 sits at index 0 and COM3 at index 2. Both lead to the same device, so the one present
    // port has to mark both entries and no other.
    for (int i = 0; i < w->串口号->count(); ++i) {
        const bool there = i == 0 || i == 2;
        QCOMPARE(!w->串口号->itemIcon(i).isNull(), there);
        QCOMPARE(w->串口号->itemData(i, Qt::ToolTipRole).toString().endsWith(QStringLiteral("（本机存在）")), there);
    }
    w->setPresentPorts({});
    QVERIFY(w->串口号->itemIcon(0).isNull());
}

void TestWindowDetails::emptyTableHasNoHorizontalBar()
{
    MainWindow* w = console_->window.get();
    QVERIFY(!w->超级列表框1->horizontalScrollBar()->isVisible());
    // With rows wider than the view, the bar is there to reach them.
    w->resize(w->minimumWidth(), w->height());
    w->超级列表框1->setColumnWidth(4, 900);
    w->超级列表框1->insertRow(0, "1");
    QTRY_VERIFY(w->超级列表框1->horizontalScrollBar()->isVisible());
}

void TestWindowDetails::pauseWhileEditingIsSaid()
{
    MainWindow* w = console_->window.get();
    connect();
    read();
    click(w->自动读取选择框);
    QVERIFY(w->时钟2->period() > 0);
    QLineEdit* editor = openEditorByClicks(w->超级列表框1, 9);
    QVERIFY(editor);
    QCOMPARE(shownStatus(w), QStringLiteral("正在编辑：自动刷新已暂停，编辑结束后继续"));
    // Escape ends the edit; nothing else is pressed, so the timer has to come back by itself and
    // take the note with it.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(w->时钟2->period() > 0, 5000);
    QCOMPARE(w->statusNote->text(), QString());
}

void TestWindowDetails::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Return on 联机") << "return";
    QTest::newRow("F5 reads") << "f5";
    QTest::newRow("Ctrl+L logs") << "ctrl+l";
}

void TestWindowDetails::keys()
{
    QFETCH(QString, key);
    MainWindow* w = console_->window.get();
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    // Ctrl+L starts a real log, so its folder is a temporary one that is removed when the test
    // ends.
    w->settingsStore().settings().setValue(QStringLiteral("logFolder"), logs.path());
    if (key == QLatin1String("return")) {
        w->联机按钮->setFocus();
        // Return opens the port and the keypad's Enter closes it, so both keys must act as a click
        // on the button.
        QTest::keyClick(w->联机按钮, Qt::Key_Return);
        QVERIFY(w->端口1->isOpen());
        QTest::keyClick(w->联机按钮, Qt::Key_Enter);
        QVERIFY(!w->端口1->isOpen());
    } else if (key == QLatin1String("f5")) {
        connect();
        peer_->setAnswering(false);
        w->超级列表框1->setFocus();
        QTest::keyClick(w->超级列表框1, Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(peer_->received(), ReadRequest, 5000);
    } else {
        // The focus is in a text field on purpose: the shortcut has to work while a number is
        // being typed.
        w->隔几秒->setFocus();
        QTest::keyClick(w->隔几秒, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(w->logControls->check->isChecked());
        QTest::keyClick(w->隔几秒, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(!w->logControls->check->isChecked());
    }
}

void TestWindowDetails::escapeClosesAToolWindow()
{
    MainWindow* w = console_->window.get();
    w->linkMonitor->button()->click();
    QWidget* monitor = w->linkMonitor->monitorWindow();
    QVERIFY(monitor);
    QVERIFY(QTest::qWaitForWindowExposed(monitor));
    monitor->activateWindow();
    // activateWindow() is only a request to the window system, while shortcuts work in the window
    // Qt holds to be active; this sets it directly.
    QApplication::setActiveWindow(monitor);
    QTest::keyClick(monitor, Qt::Key_Escape);
    QTRY_VERIFY(!monitor->isVisible());
    QVERIFY(w->isVisible());
}

void TestWindowDetails::copiesRows()
{
    MainWindow* w = console_->window.get();
    connect();
    read();
    RegisterList* list = w->超级列表框1;
    // The expected form of a copied row: its five cells with tabs between them and a newline after
    // the last, one after every row.
    const auto rowText = [list](int row) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << list->topLevelItem(row)->text(c);
        return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    // Several rows: a click, then Ctrl+click, then Shift+click.
    list->setFocus();
    const auto at = [list](int row) { return list->visualItemRect(list->topLevelItem(row)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(7));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(9));
    // The click takes row 3, Ctrl adds 7, and Shift extends from 7 to 9 here without dropping row
    // 3: 3, 7, 8 and 9.
    QCOMPARE(list->selectedItems().size(), 4);
    QApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), rowText(3) + rowText(7) + rowText(8) + rowText(9));
    // Row 3 as tools read it: five fields, the address among them.
    const QStringList fields = rowText(3).chopped(1).split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 5);
    QVERIFY(!fields[0].isEmpty() && !fields[4].isEmpty());

    // The context menu: 复制 and 复制全部.
    QString all;
    for (int row = 0; row < 42; ++row)
        all += rowText(row);
    // Set before the menu opens, because sendEvent() below is expected back only once the menu is
    // closed; the timer fires while it is up. The clipboard can then be compared right after the
    // event.
    QTimer::singleShot(100, this, [list] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({QStringLiteral("复制"), QStringLiteral("复制全部")}));
        menu->actions().at(1)->trigger();
        // Triggering an action from code does not close the menu, so it is closed by hand to let
        // sendEvent() return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at(5), list->viewport()->mapToGlobal(at(5)));
    QApplication::sendEvent(list->viewport(), &event);
    QCOMPARE(QApplication::clipboard()->text(), all);
}

void TestWindowDetails::settingsAreRememberedForTheNextStart()
{
    {
        MainWindow* w = console_->window.get();
        w->波特率->setCurrentIndex(6);
        w->隔几秒->setText(QStringLiteral("0.5"));
        click(w->自动读取选择框);
        connect();
        QCOMPARE(w->端口1->baudRate(), 115200);
        // Reset inside the block, so that no pointer into the old window is left in use.
        console_.reset();
    }
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
    MainWindow* w = console_->window.get();
    QCOMPARE(w->波特率->currentText(), QStringLiteral("115200"));
    QCOMPARE(w->隔几秒->text(), QStringLiteral("0.5"));
    // Automatic reading starts off, and comes on with the link.
    QVERIFY(!w->自动读取选择框->isChecked());
    QCOMPARE(w->时钟2->period(), 0);
    // The tick and its period come back with the link, not with the window: 0.5 s = 500 ms.
    connect();
    QVERIFY(w->自动读取选择框->isChecked());
    QCOMPARE(w->时钟2->period(), 500);
    // Switched off by the operator, it stays off next time.
    click(w->自动读取选择框);
    // A third window over the same configuration, this time with the box left unticked.
    console_.reset();
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
    connect();
    QVERIFY(!(*console_)->自动读取选择框->isChecked());
}

void TestWindowDetails::placesAreRemembered()
{
    const QRect mainPlace(120, 60, 1000, 700);
    const QRect monitorPlace(200, 150, 640, 420);
    {
        MainWindow* w = console_->window.get();
        w->setGeometry(mainPlace);
        // The window system applies a new geometry in its own time; closing before it has would
        // risk storing the wrong place.
        QTRY_COMPARE(w->geometry(), mainPlace);
        w->linkMonitor->button()->click();
        QWidget* monitor = w->linkMonitor->monitorWindow();
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        monitor->setGeometry(monitorPlace);
        QTRY_COMPARE(monitor->geometry(), monitorPlace);
        monitor->close();
        w->close();
        console_.reset();
    }
    console_ = std::make_unique<Console>();
    QVERIFY(console_->ready());
    MainWindow* w = console_->window.get();
    QCOMPARE(w->geometry(), mainPlace);
    // The monitor window is opened anew by its button, so its place must come from the settings,
    // not from a window left alive.
    w->linkMonitor->button()->click();
    QWidget* monitor = w->linkMonitor->monitorWindow();
    QVERIFY(QTest::qWaitForWindowExposed(monitor));
    QCOMPARE(monitor->geometry(), monitorPlace);
}

QTEST_MAIN(TestWindowDetails)
#include "tst_windowdetails.moc"
