#pragma once

#include "backup/restorerun.h"

#include <QString>

#include <functional>

class CliLine;

// The writes of `write` and `restore`: a RestoreRun on the command's line,
// each register written as an edit of its row would be and read back.
namespace WriteRun {

// Runs the steps to their end in an event loop. The device ID follows a
// write of register 0, as the window's does. stepDone is told each step's
// index once it is done, and reading each table read meanwhile.
void run(LineSession& session, RestoreRun& run, const std::function<void(int index)>& stepDone,
         const std::function<void(const MeterReading& reading)>& reading = {});
// What became of one step, in words.
QString outcomeText(const RestoreRun& run, int index);
// The exit code of a run: Success when every step was verified (or none
// was asked), Refused for an exception or a read-back that differed,
// NoAnswer for the rest.
int exitCode(const RestoreRun& run);
// An exception code as the meter's answer carried it, with its name.
QString exceptionText(int code);

} // namespace WriteRun
