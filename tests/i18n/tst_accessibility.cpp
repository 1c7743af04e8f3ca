/*
 * Checks what the main window tells a screen reader and a keyboard user: the accessible name,
 * role, value and description of its controls, which of them appear in the accessible tree, and
 * the order in which Tab visits them. A test writes its settings first, then builds a Console,
 * acts on it as an operator would and reads the result back through QAccessible. Settings and the
 * chosen language outlive a single window, so the fixture puts both back around each test. The
 * lamp takes several tests because its red covers several situations that only its name tells
 * apart.
 */
#include "ptypeer.h"
#include "windowwalk.h"

#include "console/lampwidget.h"
#include "console/striplayout.h"
#include "serial/serialchannel.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>

// Qt Test calls init() and cleanup() around each data row as well as each plain test, so no row
// inherits the settings or the language of the one before it.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void namesOfTheControls_data();
    void namesOfTheControls();
    void listsOfferTheirSelectionAsValue();
    void lampNamesItsState_data();
    void lampNamesItsState();
    void lampDescribesItsFault();
    void lampNamesTheSituation_data();
    void lampNamesTheSituation();
    void hiddenControlsAreNotInTheTree();
    void tabFollowsTheVisualOrder();

private:
    // Made once before the first test and kept until the test object is destroyed; between tests
    // the settings are reset, not the object replaced.
    std::unique_ptr<TemporaryConfig> config_;
};

namespace {

// Null when Qt has no interface for the object. The interface belongs to Qt's own cache, so
// callers must not delete it.
QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString accessibleName(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

} // namespace

void TestAccessibility::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    // A failure here makes Qt Test skip the tests altogether, so none runs without its temporary
    // settings.
    QVERIFY(config_->isValid());
}

void TestAccessibility::init()
{
    // A test that needs other settings calls reset again with its own values, before it builds its
    // Console.
    TemporaryConfig::reset();
}

// Runs even when a check has returned early from a test. The language is static state, and a test
// that clicked the language button would otherwise leave English to the next one.
void TestAccessibility::cleanup()
{
    Language::setEnglish(false);
}

void TestAccessibility::namesOfTheControls_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Object name, then the accessible name in Chinese and in English. The language button is
    // named for the language it switches to, so its two names look swapped.
    const QList<std::tuple<const char*, const char*, const char*>> names{
        {"串口号", "COM", "COM"},
        {"设备ID", "设备ID", "Device ID"},
        {"波特率", "波特率", "Baud rate"},
        {"隔几秒", "刷新周期（秒）", "Refresh period (s)"},
        {"自动读取选择框", "每隔 3 秒自动刷新数据", "Refresh every 3 s"},
        {"联机按钮", "联机", "Connect"},
        {"串口模式切换", "仪表模式切换", "Switch mode"},
        {"读取数据", "读取数据", "Read data"},
        {"超级列表框1", "寄存器列表", "Register list"},
        {"外形框1", "连接状态：未连接", "Link: not connected"},
        {"标签7", "COM:", "COM:"},
        {"标签2", "设备ID:", "Device ID:"},
        {"languageButton", "English", "中文"},
    };
    // Two rows for each control: 13 controls give 26 rows, such as "zh 联机按钮" and "en 联机按钮".
    for (const auto& [control, zh, en] : names) {
        QTest::addRow("zh %s", control) << "zh" << control << zh;
        QTest::addRow("en %s", control) << "en" << control << en;
    }
}

void TestAccessibility::namesOfTheControls()
{
    QFETCH(QString, language);
    QFETCH(QString, control);
    QFETCH(QString, name);
    // Set before the Console exists, so the window starts in this language; the switch at run time
    // is covered by the lamp tests.
    TemporaryConfig::reset({{"language", language}});
    Console console;
    QVERIFY(console.ready());
    auto* widget = console->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(accessibleName(widget), name);
}

void TestAccessibility::listsOfferTheirSelectionAsValue()
{
    Console console;
    QVERIFY(console.ready());
    // Entry 6 of the list is 115200. The value must follow the selection while the name stays the
    // label.
    console->波特率->setCurrentIndex(6);
    QAccessibleInterface* iface = accessible(console->波特率);
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("115200"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("波特率"));
    // The seconds box: named for what it sets, its text the value.
    console->隔几秒->setText(QStringLiteral("5"));
    QCOMPARE(accessible(console->隔几秒)->text(QAccessible::Value), QStringLiteral("5"));
    // The name is put together from the seconds box: it starts with 3 seconds, and typing 5 must
    // change it at once.
    QCOMPARE(accessibleName(console->自动读取选择框), QStringLiteral("每隔 5 秒自动刷新数据"));
    QVERIFY(accessible(console->自动读取选择框)->state().checkable);
}

void TestAccessibility::lampNamesItsState_data()
{
    QTest::addColumn<uint>("colour");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::newRow("LampGreen") << uint(LampGreen) << "连接状态：已连接" << "Link: connected";
    QTest::newRow("LampRed") << uint(LampRed) << "连接状态：等待应答" << "Link: awaiting answer";
    QTest::newRow("LampGrey") << uint(LampGrey) << "连接状态：已断开" << "Link: disconnected";
}

void TestAccessibility::lampNamesItsState()
{
    QFETCH(uint, colour);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    Console console;
    QVERIFY(console.ready());
    LampWidget* lamp = console->外形框1;
    QCOMPARE(accessibleName(lamp), QStringLiteral("连接状态：未连接"));
    QCOMPARE(accessible(lamp)->role(), QAccessible::Indicator);
    // Sets the colour directly, with no port involved, so red gets its plain meaning here:
    // awaiting an answer.
    lamp->setColour(colour);
    QCOMPARE(accessibleName(lamp), zh);
    // The lamp keeps its colour, and its name has to be translated in the window that is already
    // open.
    clickLanguage(console.window.get());
    QCOMPARE(accessibleName(lamp), en);
}

void TestAccessibility::lampDescribesItsFault()
{
    // COM1 is mapped to a path that does not exist, so the click on the connect button makes the
    // open fail.
    TemporaryConfig::reset({{"ports/COM1", "/dev/nonexistent-meter"}});
    Console console;
    QVERIFY(console.ready());
    LampWidget* lamp = console->外形框1;
    QVERIFY(accessible(lamp)->text(QAccessible::Description).isEmpty());
    click(console->联机按钮);
    const QString description = accessible(lamp)->text(QAccessible::Description);
    QVERIFY2(description.contains(QStringLiteral("设备不存在")), qPrintable(description));
    // The fault is worded once: the tooltip and the accessible description must carry the same
    // text.
    QCOMPARE(description, lamp->toolTip());
    // Red, but nothing awaits an answer: the port did not open.
    QCOMPARE(accessibleName(lamp), QStringLiteral("连接状态：串口无法打开"));
}

void TestAccessibility::lampNamesTheSituation_data()
{
    // What each colour stands for: green, a byte received or the port opened;
    // red, a request or command sent and not yet answered, or a failed open;
    // grey, disconnected; black, nothing yet. Red's other causes are told apart.
    QTest::addColumn<bool>("portExists");
    // Words carried out in order by lampNamesTheSituation(); an unknown one fails the row.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    const auto row = [](const char* name, bool exists, const QStringList& steps, uint colour, const char* zh, const char* en) {
        QTest::newRow(name) << exists << steps << colour << QString::fromUtf8(zh) << QString::fromUtf8(en);
    };
    row("at start", true, {}, LampBlack, "未连接", "not connected");
    // The lamp turns red on a read even with the port closed, but the name must not claim that an
    // answer is awaited.
    row("read before any connect", true, {"read"}, LampRed, "未连接", "not connected");
    row("connected", true, {"connect"}, LampGreen, "已连接", "connected");
    // Without "silent" the peer could answer and turn the lamp green before it is checked.
    row("read sent", true, {"silent", "connect", "read"}, LampRed, "等待应答", "awaiting answer");
    row("mode switch sent", true, {"silent", "connect", "mode"}, LampRed, "等待应答", "awaiting answer");
    row("answered", true, {"connect", "read", "answer"}, LampGreen, "已连接", "connected");
    row("no answer", true, {"silent", "connect", "read", "overdue"}, LampRed, "无应答", "no answer");
    row("read again after no answer", true, {"silent", "connect", "read", "overdue", "read"}, LampRed, "等待应答",
        "awaiting answer");
    // Unlike a new read, a mode switch does not start the wait afresh: the name stays at no
    // answer.
    row("mode switch after no answer", true, {"silent", "connect", "read", "overdue", "mode"}, LampRed, "无应答", "no answer");
    row("failed open", false, {"connect"}, LampRed, "串口无法打开", "port cannot be opened");
    row("read after a failed open", false, {"connect", "read"}, LampRed, "串口无法打开", "port cannot be opened");
    // The second click on the same button counts as a disconnect even though the port never
    // opened.
    row("disconnect after a failed open", false, {"connect", "disconnect"}, LampGrey, "已断开", "disconnected");
    row("line lost", true, {"connect", "unplug"}, LampRed, "连接丢失", "connection lost");
    row("read after the line was lost", true, {"connect", "unplug", "read"}, LampRed, "连接丢失", "connection lost");
    row("disconnected", true, {"connect", "disconnect"}, LampGrey, "已断开", "disconnected");
    // After a deliberate disconnect a read gives "not connected"; after a lost line, two rows up,
    // the loss stays named.
    row("read after disconnect", true, {"connect", "disconnect", "read"}, LampRed, "未连接", "not connected");
}

void TestAccessibility::lampNamesTheSituation()
{
    QFETCH(bool, portExists);
    QFETCH(QStringList, steps);
    QFETCH(uint, colour);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    // Declared before the Console so that it is destroyed after it, and the window never outlives
    // its line.
    PtyPeer peer;
    QVERIFY(peer.isValid());
    TemporaryConfig::reset({{"ports/COM1", portExists ? peer.devicePath() : QStringLiteral("/dev/nonexistent-meter")}});
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    LampWidget* lamp = w->外形框1;
    // Generous: a loaded machine may take long over what is quick here.
    constexpr int Slack = 15000;
    for (const QString& step : steps) {
        if (step == QLatin1String("silent")) {
            peer.setAnswering(false);
        } else if (step == QLatin1String("connect") || step == QLatin1String("disconnect")) {
            // One button does both, so the two words differ only for the reader; which one happens
            // depends on the state so far.
            click(w->联机按钮);
        } else if (step == QLatin1String("read")) {
            click(w->读取数据);
        } else if (step == QLatin1String("mode")) {
            click(w->串口模式切换);
            // Asked first while the port is open.
            answerModeSwitch(w, true);
        } else if (step == QLatin1String("answer")) {
            // Sends nothing itself: it waits until the peer's answer to the earlier read has
            // filled the 42 rows.
            QTRY_COMPARE_WITH_TIMEOUT(w->超级列表框1->topLevelItemCount(), 42, Slack);
        } else if (step == QLatin1String("overdue")) {
            // The spy sees only signals emitted from here on, so this step has to follow directly
            // after the read whose timeout it awaits.
            QSignalSpy overdue(w, &MainWindow::answerOverdue);
            QVERIFY(overdue.wait(Slack));
        } else if (step == QLatin1String("unplug")) {
            peer.unplug();
            // The loss is noticed in the event loop some time after the unplugging, so both signs
            // of it are waited for.
            QTRY_VERIFY_WITH_TIMEOUT(!w->端口1->isOpen() && lamp->colour() == LampRed, Slack);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    // Checked apart from the name, since several names share red and a wrong colour could hide
    // behind a right name.
    QCOMPARE(lamp->colour(), std::uint32_t(colour));
    QCOMPARE(accessibleName(lamp), QStringLiteral("连接状态：") + zh);
    clickLanguage(w);
    QCOMPARE(accessibleName(lamp), QStringLiteral("Link: ") + en);
}

void TestAccessibility::hiddenControlsAreNotInTheTree()
{
    Console console;
    QVERIFY(console.ready());
    QAccessibleInterface* window = accessible(console.window.get());
    QVERIFY(window);
    QStringList names;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        QVERIFY(child);
        // Looking a child up by index and by interface must agree, or a screen reader would lose
        // its place.
        QCOMPARE(window->indexOfChild(child), i);
        QVERIFY2(!child->state().invisible, qPrintable(child->object()->objectName()));
        names << child->object()->objectName();
    }
    for (const char* hidden : {"密码框", "发送密码", "修改最大限制", "数值对应单位", "小数位预设值", "数据备注说明", "临时转换框"})
        QVERIFY2(!names.contains(QString::fromUtf8(hidden)), hidden);
    // The counterpart of the hidden list: without it, an empty tree would pass.
    for (const char* shown : {"读取数据", "串口模式切换", "隔几秒", "自动读取选择框", "波特率", "超级列表框1", "设备ID", "标签2",
                              "外形框1", "标签7", "串口号", "联机按钮", "toolStrip"})
        QVERIFY2(names.contains(QString::fromUtf8(shown)), shown);
}

void TestAccessibility::tabFollowsTheVisualOrder()
{
    Console console;
    QVERIFY(console.ready());
    // The top row from the left, the list, then the tool strip from the left, row by row.
    QStringList expected{"串口号", "设备ID", "波特率", "联机按钮", "串口模式切换", "自动读取选择框", "隔几秒", "读取数据",
                         "超级列表框1"};
    QList<QWidget*> strip;
    for (QWidget* w : console->toolStrip->findChildren<QWidget*>())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
            strip << w;
    // Row by row when the strip wraps.
    const int rowHeight = static_cast<StripLayout*>(console->toolStripLayout)->rowHeight();
    // Uses the vertical centre, so controls of unequal height in one row compare equal. With a row
    // height of 30, centres at 12 and 17 both give row 0, and one at 45 gives row 1.
    const auto row = [rowHeight](const QWidget* w) { return w->geometry().center().y() / rowHeight; };
    // Row first, then the left edge, so a wrapped strip is read like lines of text.
    std::sort(strip.begin(), strip.end(),
              [&row](QWidget* a, QWidget* b) { return std::pair(row(a), a->x()) < std::pair(row(b), b->x()); });
    for (QWidget* w : strip)
        expected << w->objectName();
    // Guards against a strip that yielded no controls, which would leave little to compare.
    QVERIFY(expected.contains(QStringLiteral("languageButton")));
    // And round again to the first.
    expected << expected.first();

    console->串口号->setFocus();
    // Focus arrives only once the window is active, which may take a few turns of the event loop;
    // a Tab sent earlier would have no widget to go to.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(console->串口号));
    QStringList order{console->串口号->objectName()};
    // Bounded by the expected length, so a focus chain that loops too early ends in a failed
    // comparison and not in an endless loop.
    while (order.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, expected);
}

// Creates a QApplication, which the widgets and their accessible interfaces need.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
