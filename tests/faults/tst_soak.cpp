// Automatic reading every 10 ms against a meter on a 115200-baud line, whose
// values move: every table shown must be one the meter sent (the simulator
// reports each answer's values), reading must keep its pace in every second of
// the run, and memory must stay flat. The window draws its list at most once a
// screen frame: every reading still reaches its subscribers, no more tables are
// drawn than frames went by, and the last one drawn is the newest reading.
// 10 s by default; METER_SOAK_SECONDS sets another duration.

#include "faultrig.h"
#include "windowrig.h"

#include "console/drawpacer.h"
#include "console/registerlist.h"
#include "modbus/requestframe.h"
#include "serial/channeltesthook.h"

#include <QApplication>
#include <QCheckBox>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>

// Qt Test runs everyTenMilliseconds() once for each row that its _data slot adds. A row supplies
// the two counters, rendered and bad, fills shown and starts its own reading cycle. Sampling and
// the final checks are then shared, so a change to them affects both rows.
class Soak : public QObject {
    Q_OBJECT
private slots:
    void everyTenMilliseconds_data();
    void everyTenMilliseconds();
};

void Soak::everyTenMilliseconds_data()
{
    QTest::addColumn<bool>("withWindow");
    QTest::newRow("headless") << false;
    QTest::newRow("window") << true;
}

void Soak::everyTenMilliseconds()
{
    QFETCH(bool, withWindow);
    const int seconds = qEnvironmentVariableIsSet("METER_SOAK_SECONDS") ? qEnvironmentVariableIntValue("METER_SOAK_SECONDS") : 10;

    MeterSim sim({"--baud", "115200", "--dump"});
    QVERIFY(sim.started());
    std::atomic<int> requests{0};
    SerialChannelTestHook::setBeforeWritePurge([&](long long) { ++requests; });

    std::vector<RegisterValues> shown;
    std::function<std::uint64_t()> rendered;
    std::function<std::uint64_t()> bad;
    std::unique_ptr<HeadlessReader> reader;
    std::unique_ptr<WindowRig> rig;
    QTimer tick;
    // The window's: every reading its subscribers got, the newest of them, and
    // the table on screen.
    std::uint64_t readings = 0;
    RegisterValues newest{};
    const auto onScreen = [&rig] {
        RegisterValues values{};
        for (int row = 0; row < 42; ++row)
            values[std::size_t(row)] = std::uint16_t(std::stoul(rig->window->超级列表框1->getCellText(row, 0)));
        return values;
    };
    int frameMs = 0;
    QElapsedTimer drawing;

    if (!withWindow) {
        reader = std::make_unique<HeadlessReader>();
        QVERIFY(reader->open(sim.device()));
        HeadlessReader* r = reader.get();
        rendered = [r] { return r->assembly.renderedReplies; };
        bad = [r] { return r->assembly.badReplies; };
        QObject::connect(&r->channel, &SerialChannel::byteReceived, [&, r] {
            if (r->assembly.renderedReplies > shown.size())
                shown.push_back(r->shownValues());
        });
        // The window's read action: send while the lamp is green, or when the
        // last request has waited a whole response timeout.
        auto sinceRequest = std::make_shared<QElapsedTimer>();
        auto awaiting = std::make_shared<bool>(false);
        QObject::connect(&r->channel, &SerialChannel::byteReceived, [awaiting] { *awaiting = false; });
        QObject::connect(&tick, &QTimer::timeout, [r, sinceRequest, awaiting] {
            buildReadRequest(r->state, 1);
            r->assembly.restart();
            r->state.replyCount = 0;
            r->state.editing = 0;
            const bool live = r->lamp.colour() == LampGreen;
            const bool lost = r->lamp.colour() == LampRed && *awaiting && sinceRequest->elapsed() >= 1000;
            if (live || lost) {
                r->channel.sendBytes(r->state.RequestFrame);
                *awaiting = true;
                sinceRequest->start();
            }
            r->state.replyReady = 0;
            r->state.replyCount = 0;
            r->lamp.setColour(LampRed);
        });
        tick.start(10);
    } else {
        rig = std::make_unique<WindowRig>(sim.device());
        MainWindow* w = rig->window.get();
        rendered = [w] { return w->assembly().renderedReplies; };
        bad = [w] { return w->assembly().badReplies; };
        QObject::connect(&w->session(), &LineSession::reading, [&](const MeterReading& reading) {
            ++readings;
            for (int row = 0; row < 42; ++row)
                newest[std::size_t(row)] = reading.raw(row);
        });
        auto* pacer = w->findChild<DrawPacer*>();
        QVERIFY(pacer);
        frameMs = pacer->frameMs();
        QObject::connect(pacer, &DrawPacer::drawn, [&] { shown.push_back(onScreen()); });
        drawing.start();
        QVERIFY(rig->connectMeter());
        rig->startAutoRead(QStringLiteral("0.01"));
    }

    std::vector<long> rss;
    std::vector<std::uint64_t> perSecond;
    std::uint64_t renderedBefore = rendered();
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        rss.push_back(residentKb());
        perSecond.push_back(rendered() - renderedBefore);
        renderedBefore = rendered();
    });
    sample.start(1000);

    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    sample.stop();
    if (rig)
        rig->window->自动读取选择框->click();
    QTest::qWait(300);
    const qint64 drawingMs = drawing.isValid() ? drawing.elapsed() : 0;
    SerialChannelTestHook::setBeforeWritePurge({});

    // Every table shown is one of the meter's answers, in the order it sent them.
    const std::vector<RegisterValues> sent = sim.dumpedReads();
    std::size_t next = 0;
    int wrong = 0;
    for (const RegisterValues& values : shown) {
        std::size_t j = next;
        while (j < sent.size() && sent[j] != values)
            ++j;
        if (j == sent.size()) {
            ++wrong;
            continue;
        }
        next = j + 1;
    }

    const std::size_t third = rss.size() / 3;
    long settled = rss.empty() ? 0 : rss[third];
    long peakAfter = settled;
    for (std::size_t i = third; i < rss.size(); ++i)
        peakAfter = std::max(peakAfter, rss[i]);

    qInfo("%s, every 10 ms for %d s: %d requests, %zu answers sent, %llu tables rendered (%.0f/s), %llu replies "
          "discarded, %d tables not among the meter's answers; VmRSS %ld kB after %zu s, at most %ld kB later",
        withWindow ? "window" : "headless", seconds, requests.load(), sent.size(), static_cast<unsigned long long>(rendered()),
        double(rendered()) / seconds, static_cast<unsigned long long>(bad()), wrong, settled, third + 1, peakAfter);

    if (rig) {
        qInfo("window: %zu tables drawn for %llu readings in %lld ms, a frame %d ms", shown.size(),
              static_cast<unsigned long long>(readings), drawingMs, frameMs);
        QCOMPARE(readings, rendered());
        QVERIFY(!shown.empty());
        QVERIFY2(shown.size() <= std::size_t(drawingMs / frameMs + 1), "more tables drawn than frames");
        QVERIFY2(onScreen() == newest, "the table on screen is not the newest reading");
    } else {
        QCOMPARE(std::uint64_t(shown.size()), rendered());
    }
    QCOMPARE(wrong, 0);
    // An average hides a window that reads fast and then stops: every second
    // must hold at least a quarter of the run's typical second, and some tables.
    std::vector<std::uint64_t> sorted = perSecond;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY(!sorted.empty());
    const std::uint64_t typical = sorted[sorted.size() / 2];
    QString seconds_;
    for (std::uint64_t n : perSecond)
        seconds_ += QString::number(n) + QLatin1Char(' ');
    for (std::size_t i = 0; i < perSecond.size(); ++i)
        QVERIFY2(perSecond[i] >= std::max<std::uint64_t>(5, typical / 4),
                 qPrintable(QStringLiteral("second %1 of the run slowed or stopped; tables per second: %2").arg(i + 1).arg(seconds_)));
    QVERIFY2(peakAfter - settled < 1024, "memory grows while reading");
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    Soak test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soak.moc"
