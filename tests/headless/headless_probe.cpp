// A program without a display: it links only the libraries such a program may
// use, and uses something of each so that the linker keeps it. The test around
// it (headless_check.cmake) looks at what it loads and runs it with no display.

#include "app/appstate.h"
#include "backup/registersnapshot.h"
#include "link/memorylink.h"
#include "registers/registermap.h"
#include "session/linesession.h"
#include "session/periodtimer.h"
#include "settings/settingsstore.h"
#include "finder/meterscanner.h"
#include "modbus/crc16.h"
#include "monitor/trafficcapture.h"
#include "record/measurementlog.h"
#include "record/readingnumbers.h"
#include "trend/trendhistory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "headless probe: %s\n", what);
        ++failures;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    check(dir.isValid(), "no temporary folder");

    QSettings settings(dir.filePath(QStringLiteral("probe.conf")), QSettings::IniFormat);
    SettingsStore store(settings);
    check(store.writeSetting("Software\\QRVL_PM4\\Modbus_id", "7") == 1, "the settings store did not write");
    check(store.readSetting("Software\\QRVL_PM4\\Modbus_id") == "7", "the settings store did not read back");

    MeasurementLog log;
    check(log.start(dir.filePath(QStringLiteral("log"))), "the log did not start");
    check(QFileInfo::exists(log.filePath()), "the log made no file");
    log.stop();

    // The read request of the 42 registers of device 1.
    const std::vector<std::uint8_t> request{0x01, 0x03, 0x00, 0x00, 0x00, 0x2A};
    check(crc16Modbus(request) == 0x15C4, "wrong CRC of the read request");

    TrafficCapture capture;
    capture.sent(request.data(), request.size(), 0);
    check(capture.frames().size() == 1, "the capture kept no sent frame");

    // A read reply of 89 bytes: register 0 is 0x1234, high byte first at offset 3.
    std::array<std::uint8_t, 89> reply{};
    reply[3] = 0x12;
    reply[4] = 0x34;
    check(valuesOfFrame(reply.data())[0] == 0x1234, "the backup took register 0 wrong");
    check(ReadingNumbers::registersOfFrame(reply.data(), reply.size())[0] == 0x1234, "the log took register 0 wrong");

    TrendHistory history(TrendHistory::ChunkSamples);
    history.append(0, TrendValues{});
    check(history.size() == 1, "the trend history kept no sample");

    // The reading engine on a line in memory: a read goes out with the line's
    // silence before it, and the answer comes back as a reading.
    AppState state;
    buildRegisterMap(state);
    MemoryLink line;
    LineSession session(line, state);
    int readings = 0;
    QObject::connect(&session, &LineSession::reading, &app, [&](const MeterReading& r) { readings += r.deviceId == 1; });
    check(session.open(), "the session did not open its line");
    session.read();
    // 3.5 characters of 10 bits at 9600 baud: 3646 µs.
    check(line.sent().size() == 1 && line.sent()[0].quietUs > 3600 && line.sent()[0].quietUs < 3700,
          "the session's read did not go out after the line's silence");
    std::array<std::uint8_t, 89> answer{0x01, 0x03, 0x54};
    const std::uint16_t crc = crc16Modbus(std::vector<std::uint8_t>(answer.begin(), answer.begin() + 87));
    answer[87] = std::uint8_t(crc & 0xFF);
    answer[88] = std::uint8_t(crc >> 8);
    line.feed(QByteArray(reinterpret_cast<const char*>(answer.data()), 89));
    check(readings == 1, "the session made no reading of the answer");

    MeterScanner scanner(settings);
    check(!scanner.start(ScanPlan{}), "a scan without ports started");

    // The event loop runs without a display: a timer ticks, and ends it.
    PeriodTimer timer;
    bool ticked = false;
    QObject::connect(&timer, &PeriodTimer::tick, &app, [&] {
        ticked = true;
        app.quit();
    });
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    timer.setPeriod(10);
    app.exec();
    check(ticked, "the period timer never ticked");

    return failures == 0 ? 0 : 1;
}
