#include "cli/command.h"

#include <QtGlobal>

int runRead(const QStringList& arguments);

namespace {

const CliCommand commands[] = {
    {"read", QT_TRANSLATE_NOOP("CliCommands", "读取一次全部寄存器"), runRead},
};

} // namespace

const CliCommand* cliCommands(int& count)
{
    count = int(sizeof(commands) / sizeof(commands[0]));
    return commands;
}
