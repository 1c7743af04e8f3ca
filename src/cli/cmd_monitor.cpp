#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/readloop.h"
#include "cli/usage.h"
#include "link/linetime.h"
#include "monitor/framedescription.h"
#include "monitor/trafficcapture.h"
#include "monitor/wiretap.h"
#include "serial/serialchannel.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// As the monitor window: received bytes quiet this long become lines
// without waiting for the next request.
constexpr int QuietMs = 200;

// Feeds the traffic capture from the session as the window's monitor does,
// and prints each frame once it is final, as the monitor's saved file words
// it: time, direction, device, bytes, meaning, tab-separated.
class FramePrinter {
public:
    FramePrinter(CliLine& line, QObject* context)
        : line_(line)
    {
        LineSession& session = line.session();
        capture_.setBaudRate(line.channel().baudRate());
        tapWire(line.link(), capture_, context);
        QObject::connect(&session, &LineSession::requestSent, context, [this](const QByteArray& bytes, qint64 timeUs) {
            capture_.setBaudRate(line_.channel().baudRate());
            capture_.setFraming(lineFramingOf(line_.link()));
            capture_.sent(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), timeUs);
            print(false);
        });
        QObject::connect(&session, &LineSession::bytesReceived, context, [this](const QByteArray& bytes, qint64 timeUs) {
            for (const char c : bytes)
                capture_.received(static_cast<std::uint8_t>(c), timeUs);
        });
        QObject::connect(&session, &LineSession::reading, context, [this](const MeterReading& reading) {
            capture_.rendered(reading.frame.data(), reading.frame.size());
            print(false);
        });
        QObject::connect(&session, &LineSession::answerOverdue, context, [this] {
            capture_.noAnswer(lineTimeNowUs(), line_.answerWaitMs());
            print(false);
        });
        QObject::connect(&quiet_, &QTimer::timeout, context, [this] {
            capture_.settleQuiet(lineTimeNowUs(), QuietMs * 1000LL);
            // With no answer under way no table can claim them any more.
            print(!line_.session().answerUnderWay());
        });
        quiet_.start(QuietMs);
    }

    // Everything still held back, at the end.
    void flush()
    {
        quiet_.stop();
        capture_.settleQuiet(lineTimeNowUs(), 0);
        print(true);
    }

    std::uint64_t printed() const { return printed_; }

private:
    // A received line that is not a table may still be claimed by one (a
    // reply paused in its middle) until something else follows it.
    static bool mayBeTakenBack(const TrafficFrame& frame)
    {
        return frame.direction == FrameDirection::Received && frame.event == TrafficFrame::Event::Bytes
               && !frame.rendered;
    }

    void print(bool all)
    {
        const auto& frames = capture_.frames();
        std::size_t end = frames.size();
        if (!all) {
            while (end > 0 && mayBeTakenBack(*frames[end - 1]))
                --end;
        }
        for (std::size_t i = 0; i < end; ++i) {
            const TrafficFrame& frame = *frames[i];
            if (frame.number <= lastNumber_)
                continue;
            lastNumber_ = frame.number;
            CliOutput::data(FrameDescription::line(frame));
            ++printed_;
        }
    }

    CliLine& line_;
    TrafficCapture capture_;
    QTimer quiet_;
    std::uint64_t lastNumber_ = 0;
    std::uint64_t printed_ = 0;
};

} // namespace

int runMonitor(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CliLog", "按周期读取，把线路上的每一帧打印成一行：时间、方向、设备、十六进制字节、含义（与通讯监视相同）。"));
    CliLine line;
    line.acceptSeveralIds();
    line.addOptions(parser);
    ReadLoop loop(line);
    loop.addOptions(parser);
    int exit = ExitCode::Success;
    if (!line.parse(parser, arguments, exit))
        return exit;
    if (!loop.takeOptions(parser))
        return Usage::fail(loop.error());
    if (!parser.positionalArguments().isEmpty())
        return Usage::fail(QCoreApplication::translate("CliLog", "多余的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' '))));

    QObject context;
    FramePrinter printer(line, &context);
    if (!line.open())
        return ExitCode::PortFailed;
    loop.run();
    line.close();
    printer.flush();
    CliOutput::message(QCoreApplication::translate("CliLog", "%1 帧，%2 张数据表，%3").arg(printer.printed()).arg(loop.tables()).arg(loop.faultsText()));
    return ExitCode::Success;
}
