// Reads the simulated meter for half a minute with a break in the middle and
// saves a picture of the trend window on its one-minute span. Used by
// scripts/trend-screenshot.sh; not a test.
#include "app/appstate.h"
#include "console/mainwindow.h"
#include "trend/trendcontrols.h"
#include "trend/trendstrip.h"
#include "trend/trendwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

void readEvery(MainWindow& window, const QString& seconds)
{
    window.联机按钮->click();
    window.隔几秒->setText(seconds);
    window.自动读取选择框->click();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppState state;
    MainWindow window(state);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    readEvery(window, QStringLiteral("0.25"));
    window.findChild<QPushButton*>(QStringLiteral("趋势图"))->click();
    TrendWindow* trend = qobject_cast<TrendWindow*>(window.trendControls->window());
    if (!trend || !QTest::qWaitForWindowExposed(trend))
        return 4;
    trend->setSpan(TrendSpan::OneMinute);
    QTest::qWait(18000);
    // The line is lost for a few seconds: the curves show the gap.
    window.联机按钮->click();
    QTest::qWait(5000);
    readEvery(window, QStringLiteral("0.25"));
    QTest::qWait(12000);
    if (window.trendControls->history().size() < 50)
        return 5;
    TrendStrip* strip = trend->strips[0];
    const QRectF plot = strip->chart->plotArea();
    QTest::mouseMove(strip->view->viewport(),
                     strip->view->mapFromScene(strip->chart->mapToScene(plot.center() + QPointF(plot.width() * 0.35, 0))));
    QTest::qWait(400);
    trend->redraw();
    return trend->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 6;
}
