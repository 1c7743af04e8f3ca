/*
 * Exercises the multi-meter controls inside one process: init() builds a fresh state, memory link,
 * session and controls for each case, and Bus answers the requests as the case sets it up.
 * Progress is counted in poll rounds, because roundFinished bumps rounds_ and rounds() waits for
 * that counter. The controls ask for their period through a lambda over period_, so a case keeps
 * reading going or lets it end by assigning that number. Results are then taken from the grid
 * model, the poller's device list and the count of frames sent on the link.
 */
#include "app/appstate.h"
#include "link/memorylink.h"
#include "multimeter/metergridmodel.h"
#include "multimeter/meterlist.h"
#include "multimeter/multimetercontrols.h"
#include "multimeter/multimeterwindow.h"
#include "registers/registermap.h"
#include "session/linesession.h"
#include "session/poller.h"
#include "settings/settingsstore.h"
#include "memorybus.h"

#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestMultiMeter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listText_data();
    void listText();
    void listIsRemembered();
    void gridShowsEachMeter_data();
    void gridShowsEachMeter();
    void alarmTextMarksTheRow();
    void chosenMeterHasItsTableWithoutARequest();
    void roundsStopWhenReadingStops();
    void controlsAreNamed();

private:
    // Runs the event loop until n more rounds have finished than at the call, and gives false
    // after 5 s. The target is relative: with rounds_ at 2, rounds(1) waits for 3. A round already
    // under way counts as one of the n.
    bool rounds(int n)
    {
        const int target = rounds_ + n;
        return QTest::qWaitFor([&] { return rounds_ >= target; }, 5000);
    }
    // Looks the row up by device ID on each call, so callers need not know how adding or removing
    // a meter moved the rows.
    QModelIndex cell(int deviceId, int column) const
    {
        MeterGridModel& model = controls_->gridModel();
        return model.index(model.rowOf(deviceId), column);
    }

    // Shared by all cases, and with it the settings file; init() empties that file.
    QTemporaryDir folder_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<MemoryLink> link_;
    std::unique_ptr<LineSession> session_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_, so the pointer is stale from cleanup() until the next init().
    MultiMeterControls* controls_ = nullptr;
    Bus bus_;
    int rounds_ = 0;
    int period_ = 0;
};

void TestMultiMeter::init()
{
    QVERIFY(folder_.isValid());
    settings_ = std::make_unique<QSettings>(folder_.filePath("QRVL_PM4.conf"), QSettings::IniFormat);
    // Must come before the controls are built, or the meters stored by the previous case would be
    // listed again.
    settings_->clear();
    store_ = std::make_unique<SettingsStore>(*settings_);
    state_ = std::make_unique<AppState>();
    buildRegisterMap(*state_);
    link_ = std::make_unique<MemoryLink>();
    session_ = std::make_unique<LineSession>(*link_, *state_);
    // An unanswered request costs this wait, so a short one keeps the silent meter's rounds inside
    // the 5 s of rounds().
    session_->setResponseTimeoutMs(20);
    window_ = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window_.get());
    controls_ = new MultiMeterControls(*session_, *store_, layout, window_.get());
    period_ = 0;
    // Captures this and not the value, so a later assignment to period_ takes effect without
    // another call.
    controls_->setPeriodCheck([this] { return period_; });
    rounds_ = 0;
    connect(&controls_->poller(), &Poller::roundFinished, this, [this] { ++rounds_; });
    // Drops the meters of the previous case. Cases fill bus_.meters after attach(), so the
    // attached object has to stay this one.
    bus_ = Bus{};
    bus_.attach(*link_);
    QVERIFY(session_->open());
}

// Frees in the reverse order of init(), because the session was given references to the link and
// the state, and the store one to the settings.
void TestMultiMeter::cleanup()
{
    window_.reset(); // the controls and their poller with it
    session_.reset();
    link_.reset();
    state_.reset();
    store_.reset();
    settings_.reset();
}

void TestMultiMeter::listText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries"); // "id=name"
    QTest::addColumn<QString>("again");       // written back

    QTest::newRow("ids only") << "1,2,7" << QStringList{"1=", "2=", "7="} << "1,2,7";
    // Comma and colon separate items and names in the list, so inside a name they are written as
    // %2C and %3A. Chinese characters go through as percent-encoded UTF-8 bytes.
    QTest::newRow("names with , : and Chinese") << "1:%E7%94%B5%E6%B1%A0%2CA,3:a%3Ab"
                                                << QStringList{"1=电池,A", "3=a:b"} << "1:%E7%94%B5%E6%B1%A0%2CA,3:a%3Ab";
    // 0 and 248 fall outside 1 to 247, x is no number and the second 1 is a duplicate. In 5:x the
    // x is a name, so that item stays.
    QTest::newRow("bad items left out") << "0,1,x,248,1,5:x" << QStringList{"1=", "5=x"} << "1,5:x";
    QTest::newRow("empty") << "" << QStringList{} << "";
}

void TestMultiMeter::listText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(QString, again);
    const std::vector<MeterList::Entry> got = MeterList::decode(text);
    QStringList shown;
    // The ID is filled in first, so a percent sign in a name cannot be taken for a placeholder.
    for (const MeterList::Entry& e : got)
        shown << QStringLiteral("%1=%2").arg(e.deviceId).arg(e.name);
    QCOMPARE(shown, entries);
    QCOMPARE(MeterList::encode(got), again);
}

void TestMultiMeter::listIsRemembered()
{
    // 3 is added before 1 to show that the list keeps the order of adding and does not sort.
    QVERIFY(controls_->add(3));
    QVERIFY(controls_->add(1));
    QVERIFY(!controls_->add(3));
    QVERIFY(!controls_->add(0));
    QVERIFY(!controls_->add(248));
    QVERIFY(controls_->gridModel().setData(cell(1, MeterGridModel::Name), QStringLiteral("Bank 2")));
    settings_->sync();

    QSettings again(folder_.filePath("QRVL_PM4.conf"), QSettings::IniFormat);
    // Meter 3 has no name and so no colon; the space in the other name becomes %20.
    QCOMPARE(again.value("meters").toString(), QStringLiteral("3,1:Bank%202"));
    MeterList list;
    list.load(SettingsStore(again));
    QCOMPARE(list.deviceIds(), (std::vector<int>{3, 1}));
    QCOMPARE(list.nameOf(1), QStringLiteral("Bank 2"));
    QCOMPARE(controls_->poller().deviceIds(), (std::vector<int>{3, 1}));
    controls_->remove(3);
    QCOMPARE(controls_->poller().deviceIds(), std::vector<int>{1});
    QCOMPARE(controls_->gridModel().rowCount(), 1);
}

void TestMultiMeter::gridShowsEachMeter_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("voltage");
    // 1200 with two decimals reads 12.00V; the failing kinds below leave the voltage empty.
    QTest::newRow("live") << int(Bus::Kind::Live) << "正常" << "12.00V";
    QTest::newRow("silent") << int(Bus::Kind::Silent) << "无应答" << "";
    QTest::newRow("refusing") << int(Bus::Kind::Exception) << "仪表拒绝：异常码 02" << "";
    QTest::newRow("bad CRC") << int(Bus::Kind::BadCrc) << "CRC 错误" << "";
}

void TestMultiMeter::gridShowsEachMeter()
{
    QFETCH(int, kind);
    QFETCH(QString, state);
    QFETCH(QString, voltage);
    // Meter 1 at 12.48 V with 2 decimals (register 2 0x0203: current 3),
    // meter 4 behaving as the row says.
    bus_.meters = {{1, {Bus::Kind::Live, 0x0203, 1248}}, {4, {Bus::Kind(kind), 0x0200, 1200}}};
    controls_->add(1);
    controls_->add(4);
    controls_->tick(0);
    // Raised after the tick so that rounds follow one another. Two rounds here and one more after
    // the drop to 0 make the 3 requests that the tooltip must report.
    period_ = 1;
    QVERIFY(rounds(2));
    period_ = 0;
    QVERIFY(rounds(1));

    const MeterGridModel& model = controls_->gridModel();
    QCOMPARE(model.data(cell(1, MeterGridModel::Voltage)).toString(), QStringLiteral("12.48V"));
    QCOMPARE(model.data(cell(1, MeterGridModel::State)).toString(), QStringLiteral("正常"));
    QCOMPARE(model.data(cell(4, MeterGridModel::Id)).toInt(), 4);
    QVERIFY2(model.data(cell(4, MeterGridModel::State)).toString().startsWith(state),
             qPrintable(model.data(cell(4, MeterGridModel::State)).toString()));
    QCOMPARE(model.data(cell(4, MeterGridModel::Voltage)).toString(), voltage);
    // The counters in the tooltip: every round asked it.
    QVERIFY2(model.data(cell(4, MeterGridModel::State), Qt::ToolTipRole).toString().startsWith("请求 3 次"),
             qPrintable(model.data(cell(4, MeterGridModel::State), Qt::ToolTipRole).toString()));
}

void TestMultiMeter::alarmTextMarksTheRow()
{
    bus_.meters = {{1, {}}, {2, {}}};
    controls_->add(1);
    controls_->add(2);
    MeterGridModel& model = controls_->gridModel();
    // Created after both meters are added, so it counts the alarm change alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setAlarmText(2, QStringLiteral("电压过低"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(cell(2, MeterGridModel::State)).toString(), QStringLiteral("电压过低"));
    QCOMPARE(model.data(cell(2, MeterGridModel::Voltage), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!model.data(cell(1, MeterGridModel::Voltage), Qt::ForegroundRole).isValid());
    // A null text clears the alarm. No round has run in this case, so the state falls back to "not
    // read".
    model.setAlarmText(2, QString());
    QVERIFY(!model.data(cell(2, MeterGridModel::Voltage), Qt::ForegroundRole).isValid());
    QCOMPARE(model.data(cell(2, MeterGridModel::State)).toString(), QStringLiteral("未读取"));
}

void TestMultiMeter::chosenMeterHasItsTableWithoutARequest()
{
    bus_.meters = {{1, {Bus::Kind::Live, 0x0200, 1111}}, {2, {Bus::Kind::Live, 0x0200, 2222}}};
    controls_->add(1);
    controls_->add(2);
    controls_->setSelected(1);
    QVERIFY(controls_->readRound());
    QVERIFY(rounds(1));
    QTRY_VERIFY(!controls_->poller().isRunning());
    const std::size_t sent = link_->sent().size();
    // One request for each of the two meters.
    QCOMPARE(sent, std::size_t(2));

    controls_->openWindow();
    MultiMeterWindow* window = controls_->window();
    QVERIFY(window && window->isVisible());
    QSignalSpy chosen(controls_, &MultiMeterControls::meterChosen);
    const QModelIndex row2 = cell(2, MeterGridModel::Voltage);
    // The table takes mouse events on its viewport, and visualRect() is in viewport coordinates.
    QTest::mouseClick(window->grid->viewport(), Qt::LeftButton, {}, window->grid->visualRect(row2).center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 2);
    // No main window listens to meterChosen here, so the test makes the selection itself.
    controls_->setSelected(2);
    const MeterReading* latest = controls_->latest(2);
    QVERIFY(latest);
    QCOMPARE(latest->raw(3), quint16(2222));
    QVERIFY(controls_->shows(2) && !controls_->shows(1));
    // Longer than the 20 ms response timeout, to let a request started by the click show up in the
    // count.
    QTest::qWait(50);
    QCOMPARE(link_->sent().size(), sent);
}

void TestMultiMeter::roundsStopWhenReadingStops()
{
    bus_.meters = {{1, {}}, {2, {}}};
    controls_->add(1);
    controls_->add(2);
    period_ = 1;
    controls_->tick(1);
    QVERIFY(rounds(3));
    period_ = 0;
    QVERIFY(rounds(1));
    // The round under way is allowed to finish, so the count is taken once the poller is idle.
    QTRY_VERIFY(!controls_->poller().isRunning());
    const std::size_t sent = link_->sent().size();
    QTest::qWait(50);
    QCOMPARE(link_->sent().size(), sent);
    // Without meters listed nothing is the poller's.
    controls_->remove(1);
    controls_->remove(2);
    QVERIFY(!controls_->readRound());
    // With an empty list shows() accepts an ID that was neither listed nor selected.
    QVERIFY(controls_->shows(9));
}

void TestMultiMeter::controlsAreNamed()
{
    QCOMPARE(controls_->button->objectName(), QStringLiteral("multiMeterButton"));
    QCOMPARE(controls_->button->text(), QStringLiteral("多表"));
    QVERIFY(!controls_->button->accessibleName().isEmpty());
    controls_->openWindow();
    MultiMeterWindow* window = controls_->window();
    QCOMPARE(window->windowTitle(), QStringLiteral("多表总览"));
    QVERIFY(!window->isModal());
    // findChildren() goes down the whole tree; the parent test keeps the direct children, and the
    // qt_ prefix leaves out Qt's own helper widgets.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith("qt_") || w->parentWidget() != window)
            continue;
        QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

QTEST_MAIN(TestMultiMeter)
#include "tst_multimeter.moc"
