/*
 * Holds the table of subcommands, which main searches by name and prints as its overview. A new
 * command needs a declaration here and a row in the table; its place there is its place in the
 * help.
 */
#include "cli/command.h"

#include <QtGlobal>

int runRead(const QStringList& arguments);
int runLog(const QStringList& arguments);
int runMonitor(const QStringList& arguments);
int runWrite(const QStringList& arguments);
int runBackup(const QStringList& arguments);
int runRestore(const QStringList& arguments);
int runScan(const QStringList& arguments);
int runPorts(const QStringList& arguments);

namespace {

// QT_TRANSLATE_NOOP just marks the text. The lookup happens on printing and must use the same
// context, CliCommands.
const CliCommand commands[] = {
    {"read", QT_TRANSLATE_NOOP("CliCommands", "读取一次全部寄存器"), runRead},
    {"log", QT_TRANSLATE_NOOP("CliCommands", "按周期读取并记录到 CSV 文件"), runLog},
    {"write", QT_TRANSLATE_NOOP("CliCommands", "写入一个寄存器并读回"), runWrite},
    {"scan", QT_TRANSLATE_NOOP("CliCommands", "查找仪表：端口、波特率和设备 ID"), runScan},
    {"ports", QT_TRANSLATE_NOOP("CliCommands", "列出本机的串口和映射到它们的 COM 编号"), runPorts},
    {"backup", QT_TRANSLATE_NOOP("CliCommands", "把仪表的参数保存到文件"), runBackup},
    {"restore", QT_TRANSLATE_NOOP("CliCommands", "从文件恢复仪表的参数"), runRestore},
    {"monitor", QT_TRANSLATE_NOOP("CliCommands", "按周期读取并打印线路上的每一帧"), runMonitor},
};

} // namespace

const CliCommand* cliCommands(int& count)
{
    // Taken from the array, so it follows when a row is added.
    count = int(sizeof(commands) / sizeof(commands[0]));
    return commands;
}
