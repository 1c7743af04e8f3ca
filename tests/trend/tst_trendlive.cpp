// The trend window of the running program, fed by the simulated meter.

#include "faultrig.h"
#include "windowrig.h"

#include "console/registerlist.h"
#include "trend/trendcontrols.h"
#include "trend/trendstrip.h"
#include "trend/trendwindow.h"

#include <QApplication>
#include <QAreaSeries>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QtTest>

class TestTrendLive : public QObject {
    Q_OBJECT
private slots:
    void curvesOfTheSimulatedMeter();
};

namespace {

// Column 1 of a register's row as a number: "+25.3℃" gives 25.3.
double tableNumber(const RegisterList* list, int reg, const QString& unit)
{
    QString text = list->topLevelItem(reg)->text(1);
    if (!text.endsWith(unit))
        return std::nan("");
    text.chop(unit.size());
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : std::nan("");
}

} // namespace

void TestTrendLive::curvesOfTheSimulatedMeter()
{
    MeterSim sim({});
    QVERIFY(sim.started());
    QTemporaryDir logFolder;
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        settings.setValue(QStringLiteral("logFolder"), logFolder.path());
    }
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QVERIFY(rig.connectMeter());
    rig.startAutoRead(QStringLiteral("0.2"));

    // Readings are kept before the window is ever opened.
    TrendControls* trend = w->trendControls;
    QVERIFY(trend);
    QTRY_VERIFY_WITH_TIMEOUT(trend->history().size() >= 3, 10000);
    QVERIFY(!trend->window());
    QPushButton* button = w->findChild<QPushButton*>(QStringLiteral("趋势图"));
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), QStringLiteral("趋势图"));
    QTest::mouseClick(button, Qt::LeftButton);
    TrendWindow* window = qobject_cast<TrendWindow*>(trend->window());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(!window->isModal());
    QCOMPARE(window->windowTitle(), QStringLiteral("趋势图"));
    QTest::mouseClick(window->spanButtons[0], Qt::LeftButton);

    QTest::qWait(3000);
    // Stop reading, let the last answer arrive and the window catch up.
    QTest::mouseClick(w->自动读取选择框, Qt::LeftButton, {}, QPoint(8, w->自动读取选择框->height() / 2));
    QTest::qWait(500);
    window->redraw();

    QVERIFY(trend->history().size() >= 10);
    const struct {
        int reg;
        const char* unit;
    } rows[TrendChannelCount] = {{3, "V"}, {4, "A"}, {6, "W"}, {5, "℃"}};
    for (int c = 0; c < TrendChannelCount; ++c) {
        const TrendStrip* strip = window->strips[static_cast<std::size_t>(c)];
        QVERIFY2(strip->curve->count() > 0, qPrintable(strip->name()));
        const QString unit = QString::fromUtf8(rows[c].unit);
        const double shown = tableNumber(w->超级列表框1, rows[c].reg, unit);
        QVERIFY2(!std::isnan(shown), qPrintable(w->超级列表框1->topLevelItem(rows[c].reg)->text(1)));
        QVERIFY2(strip->valueAxis->min() < shown && shown < strip->valueAxis->max(),
                 qPrintable(QStringLiteral("%1: %2 outside %3..%4")
                                .arg(strip->name())
                                .arg(shown)
                                .arg(strip->valueAxis->min())
                                .arg(strip->valueAxis->max())));
        // The latest readout is the table's own text, without its "+".
        QString tableText = w->超级列表框1->topLevelItem(rows[c].reg)->text(1);
        if (tableText.startsWith(QLatin1Char('+')))
            tableText.remove(0, 1);
        QCOMPARE(strip->latestLabel->text(), tableText);
        for (const QPointF& p : strip->curve->points())
            QVERIFY(p.y() >= strip->valueAxis->min() && p.y() <= strip->valueAxis->max());
    }
    const QDateTimeAxis* time = window->strips[3]->timeAxis;
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(time->min() < now.addSecs(-50) && time->max() >= now.addSecs(-1));

    // Pictures are offered to be saved in the log's folder.
    QTest::mouseClick(window->saveButton, Qt::LeftButton);
    QTRY_VERIFY(window->saveDialog && window->saveDialog->isVisible());
    QCOMPARE(QDir(window->saveDialog->directory()).absolutePath(), QDir(logFolder.path()).absolutePath());
    // The open dialog blocks nothing: a click on the main window, delivered
    // the way the window system delivers it, still reads the meter.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const std::uint64_t renderedBefore = w->assembly().renderedReplies;
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, w->读取数据->mapTo(w, w->读取数据->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(w->assembly().renderedReplies > renderedBefore, 10000);
    window->saveDialog->reject();
    // The gap below starts after the newest reading's column: let it age.
    QTest::qWait(500);

    // Opening again raises the same window.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(trend->window(), static_cast<QWidget*>(window));
    QCOMPARE(w->findChildren<TrendWindow*>().size(), 1);

    // Disconnecting ends the curve: the next reading does not join it.
    QSignalSpy interrupted(w, &MainWindow::readingsInterrupted);
    QTest::mouseClick(w->联机按钮, Qt::LeftButton);
    QCOMPARE(interrupted.count(), 1);
    QVERIFY(trend->history().gapBefore(trend->history().end()));
    window->redraw();
    QVERIFY(window->strips[0]->gapBand->upperSeries()->count() > 0);
    window->close();
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    TestTrendLive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trendlive.moc"
