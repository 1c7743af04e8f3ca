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

// A pacer that draws whatever value is newest when it draws, and records when.
struct Canvas {
    QWidget widget;
    int newest = 0;
    std::vector<int> drawnValues;
    std::vector<qint64> drawnAtNs;
    // Of each drawing: whether it was drawn within a call to ask(), and the
    // time of the last call before it.
    std::vector<bool> drawnInAsk;
    std::vector<qint64> lastAskNs;
    bool asking = false;
    qint64 askedAtNs = -1;
    QElapsedTimer clock;
    DrawPacer pacer{&widget, [this] {
                        drawnValues.push_back(newest);
                        drawnAtNs.push_back(clock.nsecsElapsed());
                        drawnInAsk.push_back(asking);
                        lastAskNs.push_back(askedAtNs);
                    }};
    Canvas() { clock.start(); }
    void ask(int value)
    {
        newest = value;
        askedAtNs = clock.nsecsElapsed();
        asking = true;
        pacer.ask();
        asking = false;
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
// frame, and the last drawing shows the last value asked for. It draws from a
// timer only once the asking has paused for a frame: a reading asks right
// after its next request went out, the one moment a drawing holds nothing up.
void TestDrawPacer::readingsFasterThanFramesDrawOncePerFrameEndingWithTheNewest()
{
    Canvas canvas;
    const int frame = canvas.pacer.frameMs();
    QVERIFY(frame >= 1);

    int asked = 0;
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 300) {
        canvas.ask(++asked);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(canvas.drawnValues.back(), asked);
    QVERIFY(!canvas.pacer.waiting());

    QVERIFY2(canvas.drawnValues.size() >= 3, qPrintable(QString::number(canvas.drawnValues.size())));
    QVERIFY(canvas.drawnValues.size() < std::size_t(asked) / 10);
    for (std::size_t i = 1; i < canvas.drawnAtNs.size(); ++i) {
        const double gapMs = double(canvas.drawnAtNs[i] - canvas.drawnAtNs[i - 1]) / 1e6;
        QVERIFY2(gapMs >= frame - 0.2, qPrintable(QStringLiteral("drawings %1 and %2 %3 ms apart, frame %4 ms")
                                                      .arg(i - 1).arg(i).arg(gapMs).arg(frame)));
        QVERIFY(canvas.drawnValues[i] > canvas.drawnValues[i - 1]);
    }
    for (std::size_t i = 0; i < canvas.drawnAtNs.size(); ++i) {
        if (canvas.drawnInAsk[i])
            continue;
        const double pausedMs = double(canvas.drawnAtNs[i] - canvas.lastAskNs[i]) / 1e6;
        QVERIFY2(pausedMs >= frame, qPrintable(QStringLiteral("drawing %1 by the timer %2 ms after a call to ask()")
                                                   .arg(i).arg(pausedMs)));
    }
    QVERIFY(!canvas.drawnInAsk.back());

    // Nothing new asked: nothing more drawn.
    const std::size_t drawings = canvas.drawnValues.size();
    QTest::qWait(3 * frame);
    QCOMPARE(canvas.drawnValues.size(), drawings);
}

void TestDrawPacer::askAfterAQuietFrameDrawsAtOnce()
{
    Canvas canvas;
    canvas.ask(1);
    QCOMPARE(canvas.drawnValues, std::vector<int>{1});
    QTest::qWait(2 * canvas.pacer.frameMs());
    canvas.ask(2);
    // Within the call: a reading a frame after the last drawing is not held back.
    QCOMPARE(canvas.drawnValues, (std::vector<int>{1, 2}));
    QVERIFY(!canvas.pacer.waiting());
}

void TestDrawPacer::cancelDropsTheWaitingDrawing()
{
    Canvas canvas;
    canvas.ask(1);
    canvas.ask(2);
    if (!canvas.pacer.waiting())
        QSKIP("the machine took a whole frame between two calls");
    canvas.pacer.cancel();
    QTest::qWait(3 * canvas.pacer.frameMs());
    QCOMPARE(canvas.drawnValues, std::vector<int>{1});
    // And it draws again when asked.
    canvas.ask(3);
    QCOMPARE(canvas.drawnValues, (std::vector<int>{1, 3}));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDrawPacer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_drawpacer.moc"
