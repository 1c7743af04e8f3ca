// The main window and its tool windows on a 1920 x 1080 screen scaled by
// QT_SCALE_FACTOR (1.5 or 2, as the test is registered): each wholly on the
// screen, none of its controls cut off by its own edge.
#include "consoletest.h"
#include "toolwindows.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>

class TestScaledScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void mainWindowFits();
    void toolWindowFits_data();
    void toolWindowFits();
    void windowsWithAMeterFit_data();
    void windowsWithAMeterFit();

private:
    std::unique_ptr<TemporaryConfig> config_;
};

namespace {

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The screen as the windows see it: its pixels divided by the scale.
QSize expectedAvailable()
{
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    return QSize(qRound(1920 / scale), qRound(1080 / scale));
}

// The window wholly on the screen (a tool window may still be moving onto
// it), none of its controls cut off by its own edge.
void verifyFits(QWidget* window)
{
    const QRect available = window->screen()->availableGeometry();
    QCOMPARE(available.size(), expectedAvailable());
    QTRY_VERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(window->objectName() + QLatin1Char(' ') + describe(window->frameGeometry())
                            + QStringLiteral(", smallest %1x%2")
                                  .arg(window->minimumSizeHint().width())
                                  .arg(window->minimumSizeHint().height())));
    const QStringList cut = controlsOutside(window);
    QVERIFY2(cut.isEmpty(), qPrintable(window->objectName() + QLatin1Char('\n') + cut.join(QLatin1Char('\n'))));
}

} // namespace

void TestScaledScreen::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestScaledScreen::init()
{
    TemporaryConfig::reset();
}

void TestScaledScreen::mainWindowFits()
{
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    verifyFits(w);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(w->toolStrip->isVisible());
    QVERIFY(w->statusLine->isVisible());
}

void TestScaledScreen::toolWindowFits_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("趋势图") << QStringLiteral("趋势图");
    QTest::newRow("通讯监视") << QStringLiteral("monitorButton");
    QTest::newRow("查找仪表") << QStringLiteral("findMeterButton");
    QTest::newRow("多表总览") << QStringLiteral("multiMeterButton");
    QTest::newRow("MQTT") << QStringLiteral("mqttButton");
    QTest::newRow("报警设置") << QStringLiteral("alarmSettingsButton");
    QTest::newRow("端口设置") << QStringLiteral("portSettingsButton");
}

void TestScaledScreen::toolWindowFits()
{
    QFETCH(QString, button);
    Console console;
    QVERIFY(console.ready());
    auto* opener = console->toolStrip->findChild<QAbstractButton*>(button);
    QVERIFY(opener);
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.insert(w);
    opener->click();
    QWidget* window = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w))
                window = w;
        return window != nullptr;
    }());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    verifyFits(window);
    window->close();
}

void TestScaledScreen::windowsWithAMeterFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << QStringLiteral("zh");
    QTest::newRow("English") << QStringLiteral("en");
}

// What only shows with a meter on the line: the restore dialog with a file of
// another meter, its messages and the file dialogs, besides the tool windows.
void TestScaledScreen::windowsWithAMeterFit()
{
    QFETCH(QString, language);
    ToolWindowsRun run(language);
    run.openAll();
    if (QTest::currentTestFailed())
        return;
    const QList<QWidget*> windows = run.windows();
    QVERIFY(!windows.isEmpty());
    for (QWidget* window : windows) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        verifyFits(window);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestScaledScreen)
#include "tst_scaledscreen.moc"
