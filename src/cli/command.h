#pragma once

#include <QStringList>

class QCommandLineParser;

// One subcommand of meterhost-cli: its name, a line for the overview, and
// what runs it with the arguments after the name. Each returns an ExitCode.
struct CliCommand {
    const char* name;
    const char* summary; // English, translated at run time like every text
    int (*run)(const QStringList& arguments);
};

// Every command, in the order --help lists them.
const CliCommand* cliCommands(int& count);
