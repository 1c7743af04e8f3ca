// The trend of several meters on one line: whose tables go where, which meter
// the window draws, and its meter chooser.

#include "texts/language.h"
#include "trend/trendcontrols.h"
#include "trend/trendstrip.h"
#include "trend/trendwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>
#include <QtTest>

namespace {

// A read reply of the 42 registers with register 2 (decimal places) and
// register 3 (voltage) set; the rest zero. The trend does not check the CRC.
QByteArray tableOf(int deviceId, int register2, int voltage)
{
    QByteArray frame(89, '\0');
    frame[0] = char(deviceId);
    frame[1] = 0x03;
    frame[2] = char(84);
    frame[3 + 4] = char(register2 >> 8);
    frame[4 + 4] = char(register2 & 0xff);
    frame[3 + 6] = char(voltage >> 8);
    frame[4 + 6] = char(voltage & 0xff);
    return frame;
}

// Each meter's table and its voltage as the trend shows it: register 2's high
// byte's low four bits are the voltage's decimal places.
struct MeterTable {
    int register2;
    int voltage;
};
const std::map<int, MeterTable> Tables{
    {1, {0x0203, 1250}}, // 12.50V
    {2, {0x0101, 2480}}, // 248.0V
    {7, {0x0303, 5000}}, // 5.000V
    {8, {0x0203, 2222}}, // 22.22V, as meter 1's decimals
};

} // namespace

class TestTrendMeters final : public QObject {
    Q_OBJECT

private slots:
    void tablesGoToTheirMeterAndTheWindowFollows_data();
    void tablesGoToTheirMeterAndTheWindowFollows();
    void chooserIsNamedAndTranslated();
};

void TestTrendMeters::tablesGoToTheirMeterAndTheWindowFollows_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QList<int>>("choices"); // empty: the chooser is hidden
    QTest::addColumn<int>("samples");        // of the meter drawn
    QTest::addColumn<QString>("latest");     // its voltage readout
    QTest::addColumn<QList<int>>("gapped");  // meters whose curve has a break

    // Script: N a table of meter N; sN the main window selects N; pN the
    // operator picks N in the chooser; rN a request to N; m its answer
    // missed (none, or discarded); x the line lost or closed; d the window draws.
    QTest::newRow("one meter, as ever") << "s1 r1 1 r1 1 r1 m r1 1" << 1 << QList<int>{} << 3 << "12.50V"
                                        << QList<int>{1};
    QTest::newRow("one meter, nothing selected yet: the first to answer")
        << "7 7" << 7 << QList<int>{} << 2 << "5.000V" << QList<int>{};
    QTest::newRow("two polled, the selected drawn") << "s1 1 2 1 2 1" << 1 << QList<int>{1, 2} << 3 << "12.50V"
                                                    << QList<int>{};
    QTest::newRow("selection moves: the window follows") << "s1 1 2 1 2 1 s2" << 2 << QList<int>{1, 2} << 2
                                                         << "248.0V" << QList<int>{};
    QTest::newRow("switched after a drawing, alike in count and decimals")
        << "s1 1 8 d s8" << 8 << QList<int>{1, 8} << 1 << "22.22V" << QList<int>{};
    QTest::newRow("picked in the chooser: held while tables come")
        << "s1 1 2 2 p2 1 1" << 2 << QList<int>{1, 2} << 2 << "248.0V" << QList<int>{};
    QTest::newRow("a new selection overrides the pick")
        << "s1 1 2 2 p2 1 s7 7" << 7 << QList<int>{1, 2, 7} << 1 << "5.000V" << QList<int>{};
    QTest::newRow("the selected meter without a table yet, one other")
        << "s3 1 1" << 3 << QList<int>{} << 0 << "" << QList<int>{};
    QTest::newRow("the selected meter without a table yet, two others")
        << "s3 1 2" << 3 << QList<int>{1, 2, 3} << 0 << "" << QList<int>{};
    QTest::newRow("a silent meter breaks its own curve only")
        << "s1 r1 1 r2 m r1 1 r2 m r1 1" << 1 << QList<int>{} << 3 << "12.50V" << QList<int>{};
    QTest::newRow("a silent meter with a history breaks it")
        << "s1 r1 1 r2 2 r1 1 r2 m r1 1 r2 2" << 1 << QList<int>{1, 2} << 3 << "12.50V" << QList<int>{2};
    QTest::newRow("the line lost: every curve breaks")
        << "s1 r1 1 r2 2 x r1 1 r2 2" << 1 << QList<int>{1, 2} << 2 << "12.50V" << QList<int>{1, 2};
}

void TestTrendMeters::tablesGoToTheirMeterAndTheWindowFollows()
{
    QFETCH(QString, script);
    QFETCH(int, shown);
    QFETCH(QList<int>, choices);
    QFETCH(int, samples);
    QFETCH(QString, latest);
    QFETCH(QList<int>, gapped);

    QWidget main;
    auto* strip = new QHBoxLayout(&main);
    TrendControls trend([] { return QString(); }, strip, &main);
    trend.openWindow();
    TrendWindow* window = qobject_cast<TrendWindow*>(trend.window());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QComboBox* chooser = window->meterChooser;

    qint64 timeUs = 1'800'000'000'000'000;
    for (const QString& step : script.split(QLatin1Char(' '))) {
        const int id = step.mid(step.front().isDigit() ? 0 : 1).toInt();
        switch (step.front().toLatin1()) {
        case 's':
            trend.setSelectedMeter(id);
            break;
        case 'p': {
            QVERIFY2(chooser->isVisible(), qPrintable(step));
            const int target = chooser->findData(id);
            QVERIFY(target >= 0);
            chooser->setFocus();
            while (chooser->currentIndex() != target)
                QTest::keyClick(chooser, chooser->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
            break;
        }
        case 'r':
            trend.onRequestSent(QByteArray::fromHex("0003") .prepend(char(id)));
            break;
        case 'm':
            trend.onAnswerMissed();
            break;
        case 'x':
            trend.onReadingsInterrupted();
            break;
        case 'd':
            // Twice: the first drawing may widen the value axes' room.
            window->redraw();
            QCoreApplication::processEvents();
            window->redraw();
            break;
        default:
            timeUs += 200'000;
            trend.onTableRendered(id, tableOf(id, Tables.at(id).register2, Tables.at(id).voltage), timeUs);
        }
    }
    window->redraw();

    QCOMPARE(trend.shownMeter(), shown);
    QCOMPARE(int(trend.history().size()), samples);
    QList<int> listed;
    for (int i = 0; i < chooser->count(); ++i)
        listed.append(chooser->itemData(i).toInt());
    QCOMPARE(chooser->isVisible(), !choices.isEmpty());
    if (!choices.isEmpty()) {
        QCOMPARE(listed, choices);
        QCOMPARE(chooser->currentData().toInt(), shown);
        QCOMPARE(chooser->currentText(), QStringLiteral("设备 %1").arg(shown));
    }
    if (samples > 0)
        QCOMPARE(window->strips[0]->latestLabel->text(), latest);

    QList<int> broken;
    for (const int id : trend.book().meters())
        if (trend.book().history(id)->gapCount() > 0)
            broken.append(id);
    QCOMPARE(broken, gapped);
}

void TestTrendMeters::chooserIsNamedAndTranslated()
{
    QWidget main;
    auto* strip = new QHBoxLayout(&main);
    TrendControls trend([] { return QString(); }, strip, &main);
    trend.openWindow();
    QComboBox* chooser = trend.window()->findChild<QComboBox*>(QStringLiteral("仪表选择"));
    QVERIFY(chooser);
    QCOMPARE(chooser->accessibleName(), QStringLiteral("仪表选择"));
    trend.onTableRendered(1, tableOf(1, 0x0203, 1250), 1'800'000'000'000'000);
    trend.onTableRendered(2, tableOf(2, 0x0101, 2480), 1'800'000'000'200'000);
    QCOMPARE(chooser->count(), 2);

    QVERIFY(Language::setEnglish(true));
    QTRY_COMPARE(chooser->accessibleName(), QStringLiteral("Meter"));
    QCOMPARE(chooser->itemText(1), QStringLiteral("Device 2"));
    QVERIFY(Language::setEnglish(false));
    QTRY_COMPARE(chooser->itemText(1), QStringLiteral("设备 2"));
}

QTEST_MAIN(TestTrendMeters)
#include "tst_trendmeters.moc"
