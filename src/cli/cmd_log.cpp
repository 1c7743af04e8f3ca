/*
 * Reads the meters in a loop and writes each reading to a log, while alarms and, where built in,
 * MQTT listen to the same session. The options are checked first, then the port is opened, then
 * the sink started; the listeners are connected before loop.run() takes over. Each reading arrives
 * as a signal and goes to the sink, and a failed sink or an alarm ends the loop through
 * loop.stop(). Afterwards the line is closed before the sink and the alarms are stopped, and the
 * exit code is chosen from what went wrong.
 */
#include "cli/clialarms.h"
#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/logsink.h"
#include "cli/readloop.h"
#include "cli/usage.h"
#ifdef METERHOST_MQTT
#include "alarm/alarmjson.h"
#include "cli/climqtt.h"
#endif
#include "record/measurementlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// Four times a second: the pace of the progress line and also of the file check that runs without
// a reading.
constexpr int ProgressEveryMs = 250;

// The window's log folder: the setting logFolder, else the documents folder's.
QString windowLogFolder(QSettings& settings)
{
    // A value that is not a string, or is blank after trimming, counts as not set and gives the
    // default folder.
    const QVariant value = settings.value(QStringLiteral("logFolder"));
    const QString text = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    return text.isEmpty() ? MeasurementLog::defaultFolder() : text;
}

} // namespace

int runLog(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CliLog", "按周期读取 42 个寄存器，每张数据表写成 CSV 文件的一行，格式与窗口的记录相同。"));
    CliLine line;
    line.acceptSeveralIds();
    line.addOptions(parser);
    ReadLoop loop(line);
    loop.addOptions(parser);
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QCoreApplication::translate("CliLog", "写入此文件（已有的会被替换），- 为标准输出"), QStringLiteral("file"));
    const QCommandLineOption folder(QStringList{QStringLiteral("folder")},
                                    QCoreApplication::translate("CliLog", "在此文件夹中新建一个按时间命名的文件（默认：窗口的记录文件夹）"),
                                    QStringLiteral("dir"));
    parser.addOption(output);
    parser.addOption(folder);
    CliAlarms alarms;
    alarms.addOptions(parser);
#ifdef METERHOST_MQTT
    CliMqtt mqtt;
    mqtt.addOptions(parser);
#endif
    int exit = ExitCode::Success;
    if (!line.parse(parser, arguments, exit))
        return exit;
    if (!loop.takeOptions(parser))
        return Usage::fail(loop.error());
    if (!alarms.takeOptions(parser))
        return Usage::fail(alarms.error());
    if (parser.isSet(output) && parser.isSet(folder))
        return Usage::fail(QCoreApplication::translate("CliLog", "--output 和 --folder 只能选一个"));
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return Usage::fail(QCoreApplication::translate("CliLog", "--output 需要文件名"));
    if (!parser.positionalArguments().isEmpty())
        return Usage::fail(QCoreApplication::translate("CliLog", "多余的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' '))));
#ifdef METERHOST_MQTT
    // takeOptions() brings its own exit code here, so the message is printed and that code
    // returned instead of going through Usage::fail().
    if (const int mqttExit = mqtt.takeOptions(parser); mqttExit != ExitCode::Success) {
        CliOutput::message(mqtt.error());
        return mqttExit;
    }
#endif

    // The port comes before the sink: if it cannot be opened, the command ends before the log is
    // started.
    if (!line.open())
        return ExitCode::PortFailed;
    const bool toStdout = parser.value(output) == QLatin1String("-");
    // This tells the sink and the alarms that several meters are read, so that their output can be
    // told apart; with one id it is false.
    const bool withDevice = line.deviceIds().size() > 1;
    std::unique_ptr<LogSink> sink = parser.isSet(output)
                                        ? LogSink::toFile(parser.value(output), withDevice)
                                        : LogSink::inFolder(parser.isSet(folder) ? parser.value(folder)
                                                                                 : windowLogFolder(line.settings()),
                                                            withDevice);
    if (!sink->start()) {
        line.close();
        CliOutput::message(sink->failure());
        return ExitCode::FileFailed;
    }
    if (!toStdout)
        CliOutput::message(QCoreApplication::translate("CliLog", "记录到 %1").arg(QDir::toNativeSeparators(sink->path())));

    bool fileFailed = false;
    // Runs after each write and on each timer tick. The flag makes sure loop.stop() is called for
    // the first failure only, and it is looked at again after the loop to choose the exit code.
    const auto checkFile = [&] {
        if (!fileFailed && sink->failed()) {
            fileFailed = true;
            loop.stop();
        }
    };
    // The events file goes beside the log; lines on stdout have no folder.
    alarms.start(line.session(), toStdout ? QString() : QFileInfo(sink->path()).absolutePath(),
                 withDevice, [&] {
        if (alarms.exitOnAlarm())
            loop.stop();
    });
#ifdef METERHOST_MQTT
    mqtt.start(line.session());
    // monitor() can be null, and then there are no alarms to publish. With mqtt as the context
    // object, Qt drops the connection when mqtt is destroyed.
    if (alarms.monitor())
        QObject::connect(alarms.monitor(), &AlarmMonitor::alarm, &mqtt, [&mqtt](const Alarm::Event& event, const QString& text) {
            mqtt.publishEvent(event.deviceId, AlarmJson::eventObject(event, text));
        });
#endif
    QObject::connect(&line.session(), &LineSession::reading, &loop, [&](const MeterReading& reading) {
        sink->write(reading);
        checkFile();
    });
    // Progress on a terminal only, and not where the lines themselves go.
    const bool showProgress = CliOutput::stderrIsTerminal() && !(toStdout && CliOutput::stdoutIsTerminal());
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        // A sink that fails while the meters are silent is noticed here, since no reading would
        // come to trigger the check.
        checkFile();
        if (showProgress)
            ProgressLine::show(QCoreApplication::translate("CliLog", "已写 %1 行，%2 表/秒，%3")
                                   .arg(sink->lines())
                                   .arg(loop.tablesPerSecond(), 0, 'f', 1)
                                   .arg(loop.faultsText()));
    });
    watch.start(ProgressEveryMs);

    const ReadLoop::End end = loop.run();
    watch.stop();
#ifdef METERHOST_MQTT
    mqtt.stop();
#endif
    line.close();
    // Both are stopped before either result is looked at, so a log failure does not skip stopping
    // the alarms. If both fail, the log's message is the one shown.
    const bool stopped = sink->stop();
    const bool eventsStopped = alarms.stop();
    ProgressLine::clear();
    if (fileFailed || !stopped) {
        CliOutput::message(sink->failure());
        return ExitCode::FileFailed;
    }
    if (!eventsStopped) {
        CliOutput::message(alarms.failure());
        return ExitCode::FileFailed;
    }
    // Shown with one decimal: 12345 ms becomes 12.3 seconds.
    const double seconds = double(loop.elapsedMs()) / 1000.0;
    CliOutput::message(QCoreApplication::translate("CliLog", "已写 %1 行，%2 秒，%3").arg(sink->lines()).arg(seconds, 0, 'f', 1).arg(loop.faultsText()));
    // Having no tables is an error only when the set duration ran out; a loop ended in another way
    // may have had no time for one.
    if (end == ReadLoop::End::Duration && loop.tables() == 0) {
        CliOutput::message(QCoreApplication::translate("CliLog", "仪表没有发来任何数据表"));
        return ExitCode::NoAnswer;
    }
    // The alarm code comes last, so a file failure or a silent meter takes precedence over it.
    if (alarms.exitOnAlarm() && alarms.anyRaised())
        return ExitCode::Alarm;
    return ExitCode::Success;
}
