/*
 * Searches serial ports for meters and reports what answers. runScan turns the options into a
 * ScanPlan, hands it to a ParallelScan and waits in a local QEventLoop while lambdas connected to
 * the scanner's signals print progress, finds and skipped ports. Those lambdas share runScan's
 * locals: found, skipped and end are filled during the scan and decide the closing message and
 * exit code afterwards. The signals have to be connected before start(), because a scan can
 * already be over when start() returns.
 */
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/scanports.h"
#include "cli/stopsignals.h"
#include "cli/usage.h"
#include "finder/meterscanner.h"
#include "finder/parallelscan.h"
#include "finder/scanorder.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace {

// The context must be the one the translations are filed under; a lookup that finds nothing gives
// back the source text.
QString tr(const char* text)
{
    return QCoreApplication::translate("CliScan", text);
}

// The finder's rates, 9600 first as it is tried first.
const std::vector<int> DefaultBauds{9600, 2400, 4800, 14400, 19200, 38400, 115200};

QString answerText(const MeterFind& find)
{
    switch (find.kind) {
    case AnswerKind::MeterReply:
        return tr("仪表");
    case AnswerKind::ReadReply:
        return tr("Modbus 设备，不是本仪表的应答");
    case AnswerKind::Exception:
        // Two hex digits padded with zero: code 2 shows as 02, code 11 as 0b.
        return tr("异常应答，代码 %1").arg(find.exceptionCode, 2, 16, QLatin1Char('0'));
    case AnswerKind::None:
        break;
    }
    return QString();
}

// Fixed words for the JSON output. They bypass tr(), so a script reads the same keys in either
// language.
QString answerKey(AnswerKind kind)
{
    switch (kind) {
    case AnswerKind::MeterReply:
        return QStringLiteral("meter");
    case AnswerKind::ReadReply:
        return QStringLiteral("read-reply");
    case AnswerKind::Exception:
        return QStringLiteral("exception");
    case AnswerKind::None:
        break;
    }
    return QString();
}

// Other leaves the switch and shares the general text at the end with any value that has no case
// of its own.
QString skipText(MeterScanner::Skip why)
{
    using S = MeterScanner::Skip;
    switch (why) {
    case S::HeldByWindow:
        return tr("已被占用");
    case S::Missing:
        return tr("设备不存在");
    case S::Busy:
        return tr("串口被占用");
    case S::NoPermission:
        return tr("无访问权限");
    case S::Configuration:
        return tr("参数设置失败");
    case S::Other:
        break;
    }
    return tr("打开失败");
}

QString minutesAndSeconds(qint64 ms)
{
    // Rounds up, so time that remains does not show as 0:00: 1 ms gives 0:01, and 61001 ms gives
    // 62 seconds, shown as 1:02. Minutes do not roll over into hours; 3600000 ms is 60:00.
    const qint64 seconds = (ms + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// "3-17" or "5"; false when it is neither or leaves 1..247.
bool parseIds(const QString& text, int& from, int& to)
{
    // The anchors refuse trailing text, and three digits at most keep toInt() from overflowing
    // below. The second group stays empty for a single ID.
    static const QRegularExpression range(QStringLiteral("^\\s*([0-9]{1,3})\\s*(?:-\\s*([0-9]{1,3})\\s*)?$"));
    const QRegularExpressionMatch match = range.match(text);
    if (!match.hasMatch())
        return false;
    from = match.captured(1).toInt();
    // "5" becomes 5 to 5. The check below refuses "0-5", "1-300" and the reversed "17-3"; from and
    // to are already overwritten by then, so a caller must not use them after false.
    to = match.captured(2).isEmpty() ? from : match.captured(2).toInt();
    return from >= ScanOrder::FirstDeviceId && to <= ScanOrder::LastDeviceId && from <= to;
}

// Stops at the first part that is not a positive integer and returns it in bad for the message. An
// empty part, as in "9600,,4800", is refused too. After false, bauds holds just the parts before
// the bad one. Duplicates are kept here.
bool parseBauds(const QString& text, std::vector<int>& bauds, QString& bad)
{
    bauds.clear();
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int baud = part.trimmed().toInt(&ok);
        if (!ok || baud <= 0) {
            bad = part.trimmed();
            return false;
        }
        bauds.push_back(baud);
    }
    return true;
}

} // namespace

int runScan(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("查找仪表：各端口同时查找；在每个端口上，对每个设备 ID 依次试每个波特率，各发一次读取请求。\n"
           "找到的写在标准输出，每个一行：端口、波特率、设备 ID、应答的是什么、序列号。\n"
           "进度（终端上）和跳过的端口写在标准错误。找到时退出码为 0，未找到为 3，\n"
           "没有一个端口能打开时为 2。"));
    const QCommandLineOption portsOption(QStringLiteral("ports"),
                                         tr("要查找的端口，以逗号分隔：COM 编号（3 或 COM3）或设备路径"
                                            "（默认：本机的每个串口和设置中映射的每个 COM 编号）"),
                                         QStringLiteral("list"));
    const QCommandLineOption baudsOption(QStringLiteral("bauds"),
                                         tr("要试的波特率，以逗号分隔（默认 9600,2400,4800,14400,19200,38400,115200）"),
                                         QStringLiteral("list"));
    const QCommandLineOption idsOption(QStringLiteral("ids"), tr("设备 ID 范围 FROM-TO 或一个 ID（默认 1-247）"),
                                       QStringLiteral("range"), QStringLiteral("1-247"));
    const QCommandLineOption allOption(QStringLiteral("all"), tr("找到后继续查找其余组合"));
    const QCommandLineOption slowOption(QStringLiteral("slow"),
                                        tr("每次多等 %1 毫秒，给应答慢的仪表").arg(MeterScanner::SlowMeterExtraMs));
    const QCommandLineOption formatOption(QStringList{QStringLiteral("f"), QStringLiteral("format")},
                                          tr("输出格式：table 或 json（终端上默认 table，否则 json）"),
                                          QStringLiteral("format"));
    parser.addOptions({portsOption, baudsOption, idsOption, allOption, slowOption, formatOption});
    int exit = ExitCode::Success;
    // False means the command is finished, and exit then holds the code to return.
    if (!Usage::parse(parser, arguments, exit))
        return exit;
    if (!parser.positionalArguments().isEmpty())
        return Usage::fail(tr("多余的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' '))));

    const QString format = Usage::chosenFormat(parser, formatOption, {QStringLiteral("table"), QStringLiteral("json")});
    if (format.isEmpty())
        return ExitCode::Usage;

    const auto settings = SettingsStore::openUserSettings();
    ScanPlan plan;
    if (parser.isSet(portsOption)) {
        QString bad;
        if (!ScanPorts::parse(parser.value(portsOption), *settings, plan.ports, bad))
            return Usage::fail(tr("端口无效：%1").arg(bad));
    } else {
        // Without --ports, having nothing to search is not a mistake in the command line, so it
        // ends with PortFailed instead of a usage error.
        plan.ports = ScanPorts::listed(*settings);
        if (plan.ports.empty()) {
            CliOutput::message(tr("本机未检测到串口，设置中也没有映射的 COM 编号"));
            return ExitCode::PortFailed;
        }
    }
    // A copy, as parseBauds clears and refills it when --bauds is given.
    std::vector<int> bauds = DefaultBauds;
    if (parser.isSet(baudsOption)) {
        QString bad;
        if (!parseBauds(parser.value(baudsOption), bauds, bad))
            return Usage::fail(tr("波特率无效：%1").arg(bad));
    }
    plan.bauds = ScanOrder::bauds(bauds);
    int from = 0;
    int to = 0;
    if (!parseIds(parser.value(idsOption), from, to))
        return Usage::fail(tr("设备 ID 范围须在 1 到 247 之内，如 1-247：%1").arg(parser.value(idsOption)));
    plan.deviceIds = ScanOrder::deviceIds(from, from, to);
    plan.stopAtFirstFind = !parser.isSet(allOption);
    plan.slowMeters = parser.isSet(slowOption);

    const bool table = format == QLatin1String("table");
    // The longest port name sets the width of the first table column. It can be known before the
    // first find because it is taken from the plan.
    int portWidth = 0;
    for (const ScanPort& port : plan.ports)
        portWidth = std::max(portWidth, int(ScanPorts::name(port).size()));

    // The ports at once, each on its own line, as the window's finder scans them.
    ParallelScan scanner(*settings);
    // Also the context object of the handlers below. It is declared after the scanner and so
    // destroyed before it, which cuts the connections before the scanner's destructor runs.
    QEventLoop loop;
    int skipped = 0;
    // Filled in both formats: the table does not print it, but its size is the number of finds
    // that the messages and the exit code rely on.
    QJsonArray found;
    QObject::connect(&scanner, &ParallelScan::trying, &loop, [&](const ScanPort& port, int baud, int id) {
        CliOutput::progress(tr("正在尝试 %1，%2 波特，设备 ID %3（%4/%5），剩余约 %6")
                                .arg(ScanPorts::name(port))
                                .arg(baud)
                                .arg(id)
                                .arg(scanner.combinationsDone())
                                .arg(scanner.combinationCount())
                                .arg(minutesAndSeconds(scanner.remainingMs())));
    });
    QObject::connect(&scanner, &ParallelScan::found, &loop, [&](const MeterFind& find) {
        // A table line goes out as soon as the meter is found. JSON has to wait for the end, as
        // the finds form a single array.
        if (table) {
            // Negative widths pad on the right, so with COM3 and COM12 in the plan the first is
            // printed with one space added. A missing serial number becomes a dash, which keeps
            // the fifth column filled.
            CliOutput::data(QStringLiteral("%1  %2  %3  %4  %5")
                                .arg(ScanPorts::name(find.port), -portWidth)
                                .arg(find.baud, -6)
                                .arg(find.deviceId, -3)
                                .arg(answerText(find))
                                .arg(find.serialNumber.isEmpty() ? QStringLiteral("-") : find.serialNumber)
                                .trimmed());
        }
        // A port without a COM number gets com as null, so the key is there in each object.
        QJsonObject one{{QStringLiteral("port"), find.port.device},
                        {QStringLiteral("com"), find.port.comNumber > 0 ? QJsonValue(find.port.comNumber) : QJsonValue()},
                        {QStringLiteral("baud"), find.baud},
                        {QStringLiteral("id"), find.deviceId},
                        {QStringLiteral("answer"), answerKey(find.kind)}};
        // Present for exceptions alone, and as a plain number where the table shows hex. In the
        // same way serial appears just for a meter's own reply, even when it is empty.
        if (find.kind == AnswerKind::Exception)
            one.insert(QStringLiteral("exceptionCode"), find.exceptionCode);
        if (find.kind == AnswerKind::MeterReply)
            one.insert(QStringLiteral("serial"), find.serialNumber);
        found.append(one);
    });
    // Said on standard error but not added to found, so such an answer does not turn the exit code
    // into success.
    QObject::connect(&scanner, &ParallelScan::lateAnswerSeen, &loop, [&](const LateAnswer& late) {
        CliOutput::message(tr("%1，%2 波特，设备 ID %3：有应答，但再读一次无应答（多半是对另一波特率的请求迟到的应答）")
                               .arg(ScanPorts::name(late.port))
                               .arg(late.baud)
                               .arg(late.deviceId));
    });
    QObject::connect(&scanner, &ParallelScan::portSkipped, &loop,
                     [&](const ScanPort& port, MeterScanner::Skip why, const QString&) {
                         // Compared with the number of planned ports at the end, to tell "no port
                         // opened" from "no meter answered".
                         ++skipped;
                         CliOutput::message(tr("%1：%2，已跳过").arg(ScanPorts::name(port), skipText(why)));
                     });
    // A lost port was open before, so it is not counted as skipped. If nothing was found, losing
    // it leads to NoAnswer and not PortFailed.
    QObject::connect(&scanner, &ParallelScan::portLost, &loop, [&](const ScanPort& port) {
        CliOutput::message(tr("%1 在查找中断开（适配器被拔出？），其余端口继续查找").arg(ScanPorts::name(port)));
    });
    MeterScanner::End end = MeterScanner::End::Completed;
    QObject::connect(&scanner, &ParallelScan::finished, &loop, [&](MeterScanner::End how) {
        end = how;
        // quit() has no effect on a loop that is not running. When finished comes from inside
        // start(), the isRunning() check must therefore keep exec() from being entered, or it
        // would wait with no second finished to end it.
        loop.quit();
    });
    // Ctrl-C ends the scan as the finder's stop button does: what was found is still said.
    StopSignals interrupt;
    // Does not leave the loop itself; that is left to the finished handler, so the output below
    // still runs.
    QObject::connect(&interrupt, &StopSignals::received, &scanner, [&scanner] { scanner.stop(); });

    if (!scanner.start(plan))
        return Usage::fail(tr("没有可查找的组合"));
    // A plan whose every port is skipped ends inside start().
    if (scanner.isRunning())
        loop.exec();
    CliOutput::progress(QString());

    // Printed however the scan ended, with an empty array when nothing was found, so a reader of
    // standard output gets a valid document. trimmed() takes off the newline that toJson() adds.
    if (!table)
        CliOutput::data(QString::fromUtf8(QJsonDocument(found).toJson(QJsonDocument::Indented)).trimmed());
    const int finds = int(found.size());
    // A hint for an empty result: bytes did arrive, which points to wrong settings rather than a
    // silent line.
    if (finds == 0 && scanner.unansweredWithBytes() > 0)
        CliOutput::message(tr("有 %1 次收到了数据，但不是所问地址的有效应答（波特率不对、地址不同或校验错误）")
                               .arg(scanner.unansweredWithBytes()));
    // Found needs no closing message, as the find itself has been printed by now.
    switch (end) {
    case MeterScanner::End::Found:
        break;
    case MeterScanner::End::Completed:
        CliOutput::message(finds > 0 ? tr("查找完成，找到 %1 个").arg(finds) : tr("查找完成，未找到仪表"));
        break;
    case MeterScanner::End::Stopped:
        CliOutput::message(tr("已停止，找到 %1 个").arg(finds));
        break;
    case MeterScanner::End::PortLost:
        CliOutput::message(tr("%1 在查找中断开（适配器被拔出？），查找已结束").arg(ScanPorts::name(scanner.currentPort())));
        break;
    }
    // A find outweighs skipped ports, a lost port and a stop by Ctrl-C.
    if (finds > 0)
        return ExitCode::Success;
    // With three ports, three skipped give PortFailed; two skipped and one silent give NoAnswer.
    if (skipped == int(plan.ports.size()))
        return ExitCode::PortFailed;
    return ExitCode::NoAnswer;
}
