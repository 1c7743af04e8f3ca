/*
 * Restores a meter's registers from a settings file. The file is read and checked in full, the
 * meter is read once, and a plan is built that compares the two register by register and gives a
 * reason for each one left out. The plan goes to stdout; writing starts only if something was
 * chosen, it is not a dry run, and the user agreed by option or at the prompt. RestoreRun then
 * does the writing on the session, which stays open from the reading until then. Each early return
 * after opening closes the line first.
 */
#include "app/conversionrules.h"
#include "backup/backuptexts.h"
#include "backup/filesave.h"
#include "backup/registersnapshot.h"
#include "backup/restoreplan.h"
#include "backup/restorerun.h"
#include "backup/settingsfile.h"
#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/usage.h"
#include "cli/writerun.h"
#include "modbus/modbuswire.h"
#include "registers/editvalue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <set>

#ifdef Q_OS_WIN
#include <io.h>
// The Windows C runtime declares these two in io.h and stdio.h with a leading underscore; the
// macros let confirmed() use one spelling on both systems.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CliRestore", text);
}

// The address matters only for Identity, where 38 and above are the serial number and lower ones
// the network settings. None gives an empty text.
QString cautionText(RestorePlan::Caution caution, int address)
{
    switch (caution) {
    case RestorePlan::Caution::DeviceAddress:
        return tr("设备地址：最后写入，写入后仪表改用新地址");
    case RestorePlan::Caution::OutputMode:
        return tr("输出模式：离开 Modbus 模式会断开通讯；在设备地址之前、其余寄存器之后写入");
    case RestorePlan::Caution::Calibration:
        return tr("校准值：非专业人士不要修改");
    case RestorePlan::Caution::Measured:
        return tr("测量值或状态：由仪表自己更新");
    case RestorePlan::Caution::Identity:
        return address >= 38 ? tr("序列号：标识这台仪表") : tr("网络地址和端口：标识这台仪表");
    case RestorePlan::Caution::None:
        break;
    }
    return {};
}

// The raw value, and the table's text where it says more than the number.
QString valueText(std::uint16_t raw, const MemoryTable& table, int address)
{
    const QString shown = QString::fromStdString(shownText(table, address));
    bool number = false;
    // toInt() returns 0 for text that is no number, so the flag must be checked too: otherwise a
    // raw 0 shown as a word would lose that word. The comparison comes first because that call
    // sets the flag. Raw 5 shown as 5 prints 5; raw 5 shown as 0.5 prints 5 0.5.
    if (shown.isEmpty() || (shown.toInt(&number) == raw && number))
        return QString::number(raw);
    return QStringLiteral("%1 %2").arg(raw).arg(shown);
}

// Columns on a terminal: a Chinese character takes two.
int width(const QString& text)
{
    int w = 0;
    // An approximation by code unit: from 0x1100 up a character counts as two columns, so a title
    // of two Chinese characters is four wide.
    for (const QChar c : text)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return w;
}

QString padded(const QString& text, int to)
{
    // Pads by columns, not by characters: two Chinese characters padded to 6 get two spaces. Text
    // already wider than the target is returned whole, since the count is held at zero.
    return text + QString(std::max(0, to - width(text)), QLatin1Char(' '));
}

// One line of the plan, made for each register in the file whether it is written or not. The texts
// are ready for printing.
struct PlanRow {
    int address = 0;
    std::uint16_t file = 0;
    QString now;
    QString fileText;
    QString written; // empty when the register is left out
    QString note;
    bool writes = false;
};

// Takes repeated options and comma lists alike: 35, 36,,37 gives three addresses, as empty parts
// are skipped, spaces trimmed and duplicates merged by the set. The first part that is no register
// address is returned in bad; includes may by then hold earlier ones, so it is of use only after
// true.
bool parseIncludes(const QStringList& values, std::set<int>& includes, QString& bad)
{
    for (const QString& value : values)
        for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int address = part.trimmed().toInt(&ok, 10);
            if (!ok || address < 0 || address >= ModbusWire::RegisterCount) {
                bad = part;
                return false;
            }
            includes.insert(address);
        }
    return true;
}

bool confirmed(int count)
{
    // Without a terminal on stdin nobody can answer, so the result is no; a script has to pass
    // --yes.
    if (isatty(fileno(stdin)) == 0)
        return false;
    const QByteArray prompt = tr("写入这 %1 个寄存器？[y/N] ").arg(count).toUtf8();
    // The prompt goes to stderr, so the plan can be redirected from stdout without it. It has no
    // line break, hence the flush before waiting for the answer.
    std::fwrite(prompt.constData(), 1, std::size_t(prompt.size()), stderr);
    std::fflush(stderr);
    char answer[64] = {};
    // End of input counts as no, as does anything but y or yes in either case.
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    const QString text = QString::fromUtf8(answer).trimmed().toLower();
    return text == QLatin1String("y") || text == QLatin1String("yes");
}

} // namespace

int runRestore(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("从“备份参数”保存的文件恢复仪表的参数。\n"
           "先检查整个文件（每行五列，地址 0 到 41 各至多一次，原始值为 0 到 65535 的整数），\n"
           "再读取仪表，打印计划：每个寄存器的当前值、文件中的值、将写入的值，以及不写入的原因。\n"
           "与仪表不同的寄存器才写入（按写入上限截取），一次一个，每个写入后读回核对；\n"
           "第一个失败的寄存器结束写入。只有加 --yes（或在终端上回答 y）才写入。\n"
           "窗口默认不勾选的寄存器只在用 --include 指名时写入：设备地址 0（最后写入）、\n"
           "输出模式 27、校准值 23 和 33、仪表自己更新的测量值和状态（1 到 8、11、28、29、34）、\n"
           "仪表的标识 35 到 40（IP 地址、端口、序列号）。\n"
           "文件无法读取时退出码为 5；文件未通过检查时打印行号和原因，退出码为 1，不写入任何寄存器。\n"
           "未加 --yes 且未确认时退出码为 1。"));
    parser.addPositionalArgument(QStringLiteral("FILE"), tr("参数文件（CSV）"));
    const QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")}, tr("不再询问，直接写入"));
    const QCommandLineOption dryRun(QStringList{QStringLiteral("n"), QStringLiteral("dry-run")},
                                    tr("只打印计划，不写入"));
    const QCommandLineOption include(QStringList{QStringLiteral("include")},
                                     tr("也写入这些默认不写入的寄存器（逗号分隔，可重复）"), QStringLiteral("N[,N...]"));
    parser.addOption(yes);
    parser.addOption(dryRun);
    parser.addOption(include);
    CliLine line;
    line.addOptions(parser);
    int exit = ExitCode::Success;
    if (!line.parse(parser, arguments, exit))
        return exit;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || positional[0].isEmpty())
        return Usage::fail(tr("需要一个参数：参数文件"));
    std::set<int> includes;
    QString badInclude;
    if (!parseIncludes(parser.values(include), includes, badInclude))
        return Usage::fail(tr("--include 的寄存器须为 0 到 %1：%2").arg(ModbusWire::RegisterCount - 1).arg(badInclude));

    // The file is checked whole before the meter is asked anything.
    const QString path = positional[0];
    const QString shownPath = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        CliOutput::message(tr("无法恢复：找不到 %1。未写入任何寄存器。").arg(shownPath));
        return ExitCode::FileFailed;
    }
    // The size limit applies while reading, so a huge file is not loaded whole just to be refused
    // by the parser. Each outcome other than Read ends here, before the port is opened.
    const FileSave::BoundedRead read = FileSave::readBounded(path, FileSave::LargestSettingsFile);
    switch (read.outcome) {
    case FileSave::BoundedRead::Outcome::Read:
        break;
    case FileSave::BoundedRead::Outcome::NotRegular:
        CliOutput::message(tr("无法恢复：%1 不是普通文件（而是文件夹、设备或管道）。未写入任何寄存器。").arg(shownPath));
        return ExitCode::FileFailed;
    case FileSave::BoundedRead::Outcome::TooBig:
        CliOutput::message(tr("无法恢复：%1 不是参数文件（过大）。未写入任何寄存器。").arg(shownPath));
        return ExitCode::FileFailed;
    case FileSave::BoundedRead::Outcome::Failed:
        CliOutput::message(tr("无法恢复：%1 打不开（%2）。未写入任何寄存器。").arg(shownPath, read.errorText));
        return ExitCode::FileFailed;
    }
    const SettingsFile::Parsed parsed =
        SettingsFile::parse(std::string_view(read.bytes.constData(), std::size_t(read.bytes.size())));
    if (parsed.problem != SettingsFile::Problem::None) {
        CliOutput::message(tr("无法恢复：%1 第 %2 行：%3。未写入任何寄存器。")
                               .arg(shownPath)
                               .arg(parsed.line)
                               .arg(BackupTexts::problemText(parsed.problem)));
        return ExitCode::Usage;
    }
    std::vector<SettingsFile::Entry> entries = parsed.entries;
    // Puts the plan in address order, whatever the order of lines in the file. The order of
    // writing is set separately by writeOrder().
    std::sort(entries.begin(), entries.end(),
              [](const SettingsFile::Entry& a, const SettingsFile::Entry& b) { return a.address < b.address; });
    // Naming a register the file does not have is a usage error, since there would be no value to
    // write. It is found before the port is opened.
    for (int address : includes)
        if (std::none_of(entries.begin(), entries.end(), [&](const SettingsFile::Entry& e) { return e.address == address; }))
            return Usage::fail(tr("--include %1：文件中没有寄存器 %1").arg(address));

    if (!line.open())
        return ExitCode::PortFailed;
    MeterReading reading;
    const int meterRead = line.readOnce(reading);
    if (meterRead != ExitCode::Success) {
        line.close();
        return meterRead;
    }
    const AppState& state = line.state();
    const RegisterValues meter = valuesOfFrame(reading.frame.data());

    // As the window's comparison: registers the file leaves out keep the
    // meter's value, since register 2 governs how 3, 4 and 30 read.
    RegisterValues fileValues = meter;
    // Three full register sets are kept: what the meter has, what the file asks for, and what
    // would really be written once the limits are applied.
    RegisterValues writtenValues = meter;
    for (const SettingsFile::Entry& entry : entries) {
        const std::int32_t limit = ConversionRules::textToInt(state.limitList[std::size_t(entry.address)]);
        fileValues[std::size_t(entry.address)] = entry.raw;
        writtenValues[std::size_t(entry.address)] = std::uint16_t(RestorePlan::writtenValue(entry.raw, limit));
    }
    // Each set is rendered on its own, so a value from the file is shown by the rules of the
    // file's other registers and not by the meter's.
    const MemoryTable nowTable = renderValues(state, meter);
    const MemoryTable fileTable = renderValues(state, fileValues);
    const MemoryTable writtenTable = renderValues(state, writtenValues);

    bool fileHasSerial = false;
    bool serialDiffers = false;
    for (const SettingsFile::Entry& entry : entries)
        if (entry.address >= 38 && entry.address <= 40) {
            fileHasSerial = true;
            // One differing register of the serial number is enough. This leads to a notice only;
            // the restore goes on.
            serialDiffers = serialDiffers || entry.raw != meter[std::size_t(entry.address)];
        }
    if (serialDiffers)
        CliOutput::message(tr("注意：此文件来自另一台仪表（文件中序列号 %1，当前仪表序列号 %2）。")
                               .arg(QString::fromStdString(serialText(fileTable)), QString::fromStdString(serialText(nowTable))));
    else if (!fileHasSerial)
        CliOutput::message(tr("注意：文件中没有序列号，无法确认它来自这台仪表。"));

    std::vector<PlanRow> plan;
    std::vector<int> chosen;
    for (const SettingsFile::Entry& entry : entries) {
        const int a = entry.address;
        const std::int32_t limit = ConversionRules::textToInt(state.limitList[std::size_t(a)]);
        const RestorePlan::Caution caution = RestorePlan::cautionFor(a);
        PlanRow row;
        row.address = a;
        row.file = entry.raw;
        row.now = valueText(meter[std::size_t(a)], nowTable, a);
        row.fileText = valueText(entry.raw, fileTable, a);
        // Compares the file's own value, before any limit is applied, with the meter's.
        const bool differs = entry.raw != meter[std::size_t(a)];
        const bool named = includes.count(a) > 0;
        // The order of these cases matters. Equal values are left out first, even when named by
        // --include. Then mayWrite() refuses, and --include cannot override that. Only after this
        // does the default choice or --include select the register; what remains is left out with
        // a hint on how to include it.
        if (!differs) {
            row.note = tr("与仪表相同");
        } else if (!RestorePlan::mayWrite(a, entry.raw, limit)) {
            // Two reasons for refusing a device address: a refused 200 with a limit of 100 is a
            // valid address above the limit, while 300 or 0 is no device address at all.
            row.note = entry.raw >= FirstUnicastAddress && entry.raw <= LastUnicastAddress
                           ? tr("设备地址：文件中的 %1 超过写入上限 %2，不能写入").arg(entry.raw).arg(limit)
                           : tr("设备地址：文件中的 %1 不是 1 到 247 的地址，不能写入").arg(entry.raw);
        } else if (RestorePlan::tickedByDefault(a, entry.raw, meter[std::size_t(a)], limit) || named) {
            row.writes = true;
            row.written = valueText(writtenValues[std::size_t(a)], writtenTable, a);
            QStringList notes;
            if (caution != RestorePlan::Caution::None)
                notes << cautionText(caution, a);
            // The written value differs from the file's when the limit cut it, and the plan says
            // so before the user agrees.
            if (writtenValues[std::size_t(a)] != entry.raw)
                notes << tr("超过写入上限 %1").arg(limit);
            row.note = notes.join(tr("；"));
            chosen.push_back(a);
        } else {
            row.note = tr("%1；用 --include %2 写入").arg(cautionText(caution, a)).arg(a);
        }
        plan.push_back(row);
    }

    const QStringList titles{tr("寄存器"), tr("当前值"), tr("文件中的值"), tr("写入"), tr("说明")};
    // Only four columns are measured; the note is the last one and needs no padding.
    std::array<int, 4> widths{};
    const auto cells = [](const PlanRow& row) {
        return std::array<QString, 4>{QString::number(row.address), row.now, row.fileText,
                                      row.writes ? row.written : QStringLiteral("-")};
    };
    for (int c = 0; c < 4; ++c)
        widths[std::size_t(c)] = width(titles[c]);
    for (const PlanRow& row : plan) {
        const auto texts = cells(row);
        for (int c = 0; c < 4; ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], width(texts[std::size_t(c)]));
    }
    const auto planLine = [&](const std::array<QString, 4>& texts, const QString& note) {
        QString text;
        for (int c = 0; c < 4; ++c)
            text += padded(texts[std::size_t(c)], widths[std::size_t(c)]) + QLatin1String("  ");
        // Trimming removes the padding left at the end when a row has no note.
        return (text + note).trimmed();
    };
    CliOutput::data(planLine({titles[0], titles[1], titles[2], titles[3]}, titles[4]));
    for (const PlanRow& row : plan)
        CliOutput::data(planLine(cells(row), row.note));

    if (chosen.empty()) {
        line.close();
        CliOutput::message(tr("没有要写入的寄存器：仪表中的值与文件相同（或只在默认不写入的寄存器上不同）。"));
        return ExitCode::Success;
    }
    // Checked before --yes, so giving both options together still writes nothing.
    if (parser.isSet(dryRun)) {
        line.close();
        CliOutput::message(tr("试运行：将写入 %1 个寄存器，未写入任何寄存器。").arg(chosen.size()));
        return ExitCode::Success;
    }
    // With --yes the right side is not evaluated, so no question is asked. The port stays open
    // while the user decides, and the values compared are those read before the question.
    if (!parser.isSet(yes) && !confirmed(int(chosen.size()))) {
        line.close();
        CliOutput::message(tr("未写入任何寄存器：要写入请加 --yes（只看计划用 --dry-run）。"));
        return ExitCode::Usage;
    }

    std::vector<RestoreRun::Step> steps;
    // The steps carry the file's value, not the cut one; the run is given the state, which holds
    // the limits. writeOrder() takes the chosen addresses and sets their sequence.
    for (int address : RestorePlan::writeOrder(chosen))
        steps.push_back({address, fileValues[std::size_t(address)]});
    // The callback lets the run point the session at another device id, needed once the meter's
    // address changes. The steps are moved in, so from here on they are read through run.steps().
    RestoreRun run(line.session(), state, [&line](int deviceId) { line.session().setDeviceId(deviceId); },
                   std::move(steps));
    // Prints a register's outcome when the run reports its index, so the user sees progress during
    // the writing and not just a summary.
    WriteRun::run(line.session(), run, [&run](int index) {
        CliOutput::data(tr("寄存器 %1：%2").arg(run.steps()[std::size_t(index)].address).arg(WriteRun::outcomeText(run, index)));
    });
    line.close();

    // Handled apart from failed writes, because here the message can state that no register was
    // written.
    if (run.startFailed()) {
        CliOutput::message(tr("仪表无应答，未写入任何寄存器。"));
        return ExitCode::NoAnswer;
    }
    int verified = 0;
    for (int i = 0; i < int(run.steps().size()); ++i) {
        // Only registers that were never tried are printed in this loop, so a run that ended early
        // still accounts for them; verified ones are counted for the summary.
        if (run.outcome(i) == RestoreRun::Outcome::Verified)
            ++verified;
        else if (run.outcome(i) == RestoreRun::Outcome::NotTried)
            CliOutput::data(tr("寄存器 %1：%2").arg(run.steps()[std::size_t(i)].address).arg(WriteRun::outcomeText(run, i)));
    }
    CliOutput::message(tr("已写入并核对 %1 个寄存器，共 %2 个。").arg(verified).arg(run.steps().size()));
    const auto last = std::find_if(run.steps().begin(), run.steps().end(), [](const RestoreRun::Step& s) { return s.address == 0; });
    // The check against end() must come first, as the index is computed from the iterator. The
    // hint appears only if the new address was verified and differs from the one used: started
    // with id 1 and 5 written, it names 5.
    if (last != run.steps().end() && run.outcome(int(last - run.steps().begin())) == RestoreRun::Outcome::Verified
        && run.written(int(last - run.steps().begin())) != line.deviceId())
        CliOutput::message(tr("仪表的设备地址现在是 %1：以后请用 --id %1").arg(run.written(int(last - run.steps().begin()))));
    return WriteRun::exitCode(run);
}
