#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimOptions {
    std::string link;
    int id = 1;
    // Every meter on the line, in the order of --id (id is the first).
    std::vector<int> ids{1};
    std::string password = "9735";
    int baud = 0; // 0: bytes go out as fast as the pseudo-terminal takes them
    bool strictBaud = false;
    bool spin = false;
    bool frozen = false;
    bool tickEveryRead = false;
    bool dump = false;
    std::uint32_t seed = 1;
    int textPeriodMs = 1000;
    int latencyMs = 0;

    int corruptCrcEvery = 0;
    int flipBitEvery = 0;
    int replaceBytesEvery = 0;
    int dropEvery = 0;

    int faultEvery = 1;
    int truncate = -1;
    int garbageBefore = 0;
    int garbageAfter = 0;
    int delayMs = 0;
    int pauseMidFrameMs = 0;
    int replyId = -1;
    int replyFunction = -1;
    int replyByteCount = -1;
    int exception = -1;

    bool silent = false;
    int silentAfter = -1;
    int silentForMs = -1;
    int closeAfter = -1;
    int closeAfterMs = -1;
    int closeAfterInputMs = -1;
    int reopenAfterMs = -1;
};

// Fills options from the command line, and meters with the options of each
// meter of --id in turn (those after its --for added). Returns -1 to go on,
// otherwise the exit code (0 after --help, 2 after a bad option, with a
// message on stderr).
int parseOptions(int argc, char** argv, SimOptions& options, std::vector<SimOptions>& meters);
