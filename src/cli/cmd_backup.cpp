/*
 * Takes one reading from the meter and turns its registers into CSV text, which goes to a file or,
 * when the argument is -, to stdout. The line is open just for that reading and is closed before
 * the result is checked, so later failures concern the output alone. Messages go to stderr, which
 * keeps stdout free for the CSV.
 */
#include "backup/backupfile.h"
#include "backup/backuptexts.h"
#include "backup/filesave.h"
#include "backup/registersnapshot.h"
#include "cli/cliline.h"
#include "cli/clioutput.h"
#include "cli/exitcodes.h"
#include "cli/usage.h"
#include "modbus/modbuswire.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CliBackup", text);
}

std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

int runBackup(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("重新读取仪表的 42 个寄存器，按窗口“备份参数”的格式（UTF-8 CSV）保存到 FILE。\n"
           "文件先写到临时文件，成功后才替换 FILE：失败时原有的 FILE 保持不变。\n"
           "FILE 为 - 时写到标准输出。"));
    parser.addPositionalArgument(QStringLiteral("FILE"), tr("保存到的文件，或 -（标准输出）"));
    CliLine line;
    line.addOptions(parser);
    int exit = ExitCode::Success;
    if (!line.parse(parser, arguments, exit))
        return exit;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || positional[0].isEmpty())
        return Usage::fail(tr("需要一个参数：保存到的文件（或 -）"));
    const QString path = positional[0];

    if (!line.open())
        return ExitCode::PortFailed;
    MeterReading reading;
    const int read = line.readOnce(reading);
    line.close();
    if (read != ExitCode::Success)
        return read;

    const QDateTime when = QDateTime::currentDateTime();
    const RegisterValues values = valuesOfFrame(reading.frame.data());
    const QString serial = QString::fromStdString(serialText(renderValues(line.state(), values)));
    // The last two values go in with one arg() call: a percent sign in the port's text cannot then
    // be mistaken for the place of the serial number.
    const QString comment = tr("寄存器备份 %1 设备ID %2 端口 %3 序列号 %4")
                                .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .arg(line.deviceId())
                                .arg(line.portText(), serial);
    const std::array<std::string, SettingsFile::ColumnCount> titles{
        toUtf8(tr("地址")), toUtf8(tr("备注")), toUtf8(tr("原始值")), toUtf8(tr("显示值")), toUtf8(tr("写入上限"))};
    const QByteArray text = QByteArray::fromStdString(BackupFile::text(line.state(), values, toUtf8(comment), titles));

    if (path == QLatin1String("-")) {
        // The bytes go out directly, without the line handling of CliOutput::data(). A short write
        // and a failed flush both count as failure, because stdio may hold the text in its buffer
        // and meet the error only when flushing.
        if (std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) != std::size_t(text.size())
            || std::fflush(stdout) != 0) {
            CliOutput::message(tr("备份失败：无法写到标准输出。"));
            return ExitCode::FileFailed;
        }
        return ExitCode::Success;
    }
    int error = 0;
    QString systemText;
    if (!FileSave::save(path, text, error, systemText)) {
        CliOutput::message(tr("备份失败：%1 无法保存（%2）。").arg(QDir::toNativeSeparators(path), BackupTexts::failureText(error, systemText)));
        return ExitCode::FileFailed;
    }
    // The path is filled in last, so a percent sign in a file name stays as it is.
    CliOutput::message(tr("已备份 %1 个寄存器到 %2。").arg(ModbusWire::RegisterCount).arg(QDir::toNativeSeparators(path)));
    return ExitCode::Success;
}
