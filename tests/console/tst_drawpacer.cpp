// The register list is drawn at most once a screen frame, always ending with
// the newest table, however fast readings come.

#include "console/drawpacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

class TestDrawPacer : public QObject {
    Q_OBJECT
private slots:
    void frameFollowsTheRefreshRate_data();
    void frameFollowsTheRefreshRate();
    void readingsFasterThanFramesDrawOncePerFrameEndingWithTheNewest();
    void askAfterAQuietFrameDrawsAtOnce();
    void cancelDropsTheWaitingDrawing();
};

namespace {

// Draws whatever value is newest when called, and when.
struct Canvas {
    int newest = 0;
    std::vector<int> drawnValues;
    std::vector<qint64> drawnAtNs;
    QElapsedTimer clock;
    Canvas() { clock.start(); }
    void draw()
    {
        drawnValues.push_back(newest);
        drawnAtNs.push_back(clock.nsecsElapsed());
    }
};

} // namespace

void TestDrawPacer::frameFollowsTheRefreshRate_data()
{
    QTest::addColumn<qreal>("hz");
    QTest::addColumn<int>("frameMs");
    // A frame never shorter than the screen's: 1000 / Hz rounded up.
    QTest::newRow("60 Hz") << qreal(60) << 17;
    QTest::newRow("59.94 Hz") << qreal(59.94) << 17;
    QTest::newRow("75 Hz") << qreal(75) << 14;
    QTest::newRow("120 Hz") << qreal(120) << 9;
    QTest::newRow("144 Hz") << qreal(144) << 7;
    QTest::newRow("1000 Hz") << qreal(1000) << 1;
    QTest::newRow("above 1000 Hz: a millisecond") << qreal(4000) << 1;
    // Rates no screen has: the table must not lag far behind.
    QTest::newRow("1 Hz: held to 50 ms") << qreal(1) << 50;
    QTest::newRow("0 Hz: unknown, 60 Hz") << qreal(0) << 17;
    QTest::newRow("negative: unknown") << qreal(-30) << 17;
    QTest::newRow("NaN: unknown") << std::numeric_limits<qreal>::quiet_NaN() << 17;
    QTest::newRow("infinite: unknown") << std::numeric_limits<qreal>::infinity() << 17;
}

void TestDrawPacer::frameFollowsTheRefreshRate()
{
    QFETCH(qreal, hz);
    QFETCH(int, frameMs);
    QCOMPARE(DrawPacer::frameMsAt(hz), frameMs);
}

// Asked far more often than the screen shows (every few microseconds for
// 300 ms), it draws while the asking goes on, never two drawings within a
// frame, and the last drawing shows the last value asked for.
void TestDrawPacer::readingsFasterThanFramesDrawOncePerFrameEndingWithTheNewest()
{
    QWidget widget;
    Canvas canvas;
    DrawPacer pacer(&widget, [&] { canvas.draw(); });
    const int frame = pacer.frameMs();
    QVERIFY(frame >= 1);

    int asked = 0;
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 300) {
        canvas.newest = ++asked;
        pacer.ask();
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(canvas.drawnValues.back(), asked);
    QVERIFY(!pacer.waiting());

    QVERIFY2(canvas.drawnValues.size() >= 3, qPrintable(QString::number(canvas.drawnValues.size())));
    QVERIFY(canvas.drawnValues.size() < std::size_t(asked) / 10);
    for (std::size_t i = 1; i < canvas.drawnAtNs.size(); ++i) {
        const double gapMs = double(canvas.drawnAtNs[i] - canvas.drawnAtNs[i - 1]) / 1e6;
        QVERIFY2(gapMs >= frame - 0.2, qPrintable(QStringLiteral("drawings %1 and %2 %3 ms apart, frame %4 ms")
                                                      .arg(i - 1).arg(i).arg(gapMs).arg(frame)));
        QVERIFY(canvas.drawnValues[i] > canvas.drawnValues[i - 1]);
    }

    // Nothing new asked: nothing more drawn.
    const std::size_t drawings = canvas.drawnValues.size();
    QTest::qWait(3 * frame);
    QCOMPARE(canvas.drawnValues.size(), drawings);
}

void TestDrawPacer::askAfterAQuietFrameDrawsAtOnce()
{
    QWidget widget;
    Canvas canvas;
    DrawPacer pacer(&widget, [&] { canvas.draw(); });
    canvas.newest = 1;
    pacer.ask();
    QCOMPARE(canvas.drawnValues, std::vector<int>{1});
    QTest::qWait(2 * pacer.frameMs());
    canvas.newest = 2;
    pacer.ask();
    // Within the call: a reading a frame after the last drawing is not held back.
    QCOMPARE(canvas.drawnValues, (std::vector<int>{1, 2}));
    QVERIFY(!pacer.waiting());
}

void TestDrawPacer::cancelDropsTheWaitingDrawing()
{
    QWidget widget;
    Canvas canvas;
    DrawPacer pacer(&widget, [&] { canvas.draw(); });
    canvas.newest = 1;
    pacer.ask();
    canvas.newest = 2;
    pacer.ask();
    if (!pacer.waiting())
        QSKIP("the machine took a whole frame between two calls");
    pacer.cancel();
    QTest::qWait(3 * pacer.frameMs());
    QCOMPARE(canvas.drawnValues, std::vector<int>{1});
    // And it draws again when asked.
    canvas.newest = 3;
    pacer.ask();
    QCOMPARE(canvas.drawnValues, (std::vector<int>{1, 3}));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDrawPacer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_drawpacer.moc"
