/*
 * Writes one register of a meter and prints its value before and after. Both arguments are checked
 * first, against the limits in the line's AppState; then the port opens, readOnce fetches the old
 * values, and a RestoreRun with a single item does the write while WriteRun::run drives it. The
 * port is closed before the results are printed, so they come from the two readings and the run's
 * outcome.
 */
#include "app/conversionrules.h"
#include "backup/registersnapshot.h"
#include "backup/restorerun.h"
#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/usage.h"
#include "cli/writerun.h"
#include "modbus/modbuswire.h"
#include "registers/editvalue.h"
#include "registers/writelimit.h"

#include <QCoreApplication>

#include <optional>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CliWrite", text);
}

// A register as the table names it: decimal, or hex with 0x as in its first column.
std::optional<int> registerAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The base is given explicitly: "0x1F" and "31" both mean 31, and "010" is 10, not octal. "0x"
    // alone leaves an empty string, which toInt() refuses.
    const int address = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? trimmed.mid(2).toInt(&ok, 16)
                                                                                       : trimmed.toInt(&ok, 10);
    if (!ok || address < 0 || address >= ModbusWire::RegisterCount)
        return std::nullopt;
    return address;
}

// "1460  14.60V": the raw value and the table's text of it.
QString valueText(const AppState& state, const MeterReading& reading, int address)
{
    // Renders the whole frame and then picks one register, so the text is the one the table would
    // show under the same state.
    const MemoryTable table = renderValues(state, valuesOfFrame(reading.frame.data()));
    return QStringLiteral("%1  %2").arg(reading.raw(address)).arg(QString::fromStdString(shownText(table, address)));
}

} // namespace

int runWrite(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("写入一个寄存器并读回，打印旧值和新值（原始值和表格中的显示）。\n"
           "VALUE 是原始值（两位小数的寄存器写 1200 即 12.00），须为十进制整数；\n"
           "超过寄存器写入上限时写入上限并给出警告。寄存器 0 是仪表的设备地址，\n"
           "只接受 1 到 247，写入后仪表改用新地址。负数放在 -- 之后：write -- 13 -5。"));
    parser.addPositionalArgument(QStringLiteral("REGISTER"), tr("寄存器地址：0 到 41（或 0x0000 到 0x0029）"));
    parser.addPositionalArgument(QStringLiteral("VALUE"), tr("要写入的原始值"));
    CliLine line;
    line.addOptions(parser);
    int exit = ExitCode::Success;
    if (!line.parse(parser, arguments, exit))
        return exit;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return Usage::fail(tr("需要两个参数：寄存器和值"));
    const std::optional<int> address = registerAddress(positional[0]);
    if (!address)
        return Usage::fail(tr("寄存器须为 0 到 %1：%2").arg(ModbusWire::RegisterCount - 1).arg(positional[0]));

    // Checked before the port opens: a value refused sends nothing.
    const AppState& state = line.state();
    // The limits are kept as text. The index is within 0 to RegisterCount - 1 because
    // registerAddress has refused everything else.
    const std::int32_t limit = ConversionRules::textToInt(state.limitList[std::size_t(*address)]);
    const QString typed = positional[1].trimmed();
    const EditValue checked = checkEditValue(positional[1].toStdString(), *address, limit);
    // Asked before writes(), so that a bad device address gets its own message and not the one
    // about integers.
    if (checked.verdict == EditValue::Verdict::NotAnAddress)
        return Usage::fail(tr("未写入：寄存器 0 是设备地址，须为 %1 到 %2：%3")
                               .arg(FirstUnicastAddress)
                               .arg(LastUnicastAddress)
                               .arg(typed));
    if (!checked.writes())
        return Usage::fail(tr("未写入：“%1”不是十进制整数").arg(typed));
    // With a limit of 2000, a typed 2500 is written as 2000 and the warning names both numbers.
    const std::int32_t value = clampToWriteLimit(state.limitList, *address, checked.value);
    if (checked.verdict == EditValue::Verdict::Clamped)
        CliOutput::message(tr("警告：%1 超出寄存器 %2 的范围（0 到 %3），写入 %4").arg(typed).arg(*address).arg(limit).arg(value));

    if (!line.open())
        return ExitCode::PortFailed;
    MeterReading before;
    // Besides supplying the old value, this read ends the command before anything is written if it
    // fails; its code becomes the exit code.
    const int read = line.readOnce(before);
    if (read != ExitCode::Success) {
        line.close();
        return read;
    }

    std::optional<MeterReading> after;
    // The callback lets the run move the session to another device ID. This matters for register
    // 0, since the meter answers at its new address once that is written.
    RestoreRun run(line.session(), state, [&line](int deviceId) { line.session().setDeviceId(deviceId); },
                   {{*address, std::uint16_t(value)}});
    // Each reading handed over replaces the one before, so after ends up as the last, or stays
    // empty if there was none.
    WriteRun::run(line.session(), run, {}, [&after](const MeterReading& reading) { after = reading; });
    line.close();

    const RestoreRun::Outcome outcome = run.outcome(0);
    if (run.startFailed()) {
        CliOutput::message(tr("未写入：仪表无应答"));
        return ExitCode::NoAnswer;
    }
    CliOutput::data(tr("旧值  %1").arg(valueText(state, before, *address)));
    // These two outcomes are the ones that rest on a value read back; for the rest no new value is
    // claimed.
    if (after && (outcome == RestoreRun::Outcome::Verified || outcome == RestoreRun::Outcome::ReadBackDiffers))
        CliOutput::data(tr("新值  %1").arg(valueText(state, *after, *address)));
    // The hint about --id is for a verified change of address. Writing the address already in use
    // prints nothing more.
    if (outcome != RestoreRun::Outcome::Verified)
        CliOutput::message(tr("寄存器 %1：%2").arg(*address).arg(WriteRun::outcomeText(run, 0)));
    else if (*address == 0 && value != line.deviceId())
        CliOutput::message(tr("仪表的设备地址现在是 %1：以后请用 --id %1").arg(value));
    return WriteRun::exitCode(run);
}
