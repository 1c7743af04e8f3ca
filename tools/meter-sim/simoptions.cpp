/*
 * Turns the command line into one SimOptions for the line as a whole and one for each simulated
 * meter. parseOptions() first splits the words into a common part and the --for sections, then
 * runs parseArguments() on the common part alone, and again for each address on the common part
 * followed by that address's sections. Later words overwrite earlier ones, which is how a section
 * overrides a common setting. The parsing functions share one convention for their result: -1
 * means go on, 0 or more is the exit code to end with.
 */
#include "simoptions.h"

#include "metermodel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Plain text that nothing checks against the code: the ranges repeat those in IntOptions, and the
// start values repeat MeterModel::initialRegisters(), so a change there has to be made here by
// hand.
const char* const HelpText = R"(Usage: meter-sim [options]

A simulated DC shunt meter on a pseudo-terminal: a Modbus RTU slave with 42
holding registers (0x0000..0x0029). The first line on stdout is the device
path of the terminal side; open it like a serial port.

Served: Read Holding Registers (0x03) and Write Single Register (0x06, the
request echoed). A read outside 0..41 gets exception 02, a quantity of 0 or
above 125 exception 03; a write outside 0..41 exception 02, a write of an
address outside 1..247 to register 0 exception 03. Frames with a bad CRC or
for another address are ignored; address 0 is a broadcast (writes done, no
answer). Writing register 0 changes the address (the echo still comes from the
old one); writing register 27 to anything but 2 leaves Modbus mode.
Text commands: "QVMS" toggles register 27 between 2 (Modbus) and 1 (text: no
Modbus answers, a line of readings every --text-period ms); "pwd=" followed by
the password is accepted without an answer.

Options:
  --link PATH            also make PATH a symlink to the device
  --id N[,N...]          device address, 1..247 (default 1); several (a list,
                         ranges such as 5-8 allowed) serve one meter per
                         address on the line, each with its own registers,
                         answering its own address only. The k-th listed
                         (from 0) starts k x 0.5 V higher and k x 0.25 A
                         more, k x 7 s further on, and when k is odd has
                         register 2 at 0x0102 (voltage 1 decimal, current 2)
  --for N                the options after it, up to the next --for, apply to
                         the meter at address N only (one of --id): the fault
                         options, --frozen, --tick-every-read, --latency and
                         --password; those before the first --for apply to
                         every meter
  --password TEXT        password of the pwd= command (default 9735)
  --baud B               send at the pace of a real line at B baud, 10 bits a
                         byte, and answer no earlier than the request would
                         have taken to arrive (default: unpaced)
  --spin                 wait by watching the line and the clock instead of
                         sleeping: a request is heard and answered within
                         microseconds, as a meter's own processor does, at
                         the cost of a whole processor core (for benchmarks)
  --strict-baud          with --baud: input that arrives while the terminal
                         side is set to another speed is garbage, as on a real
                         line, and gets no answer
  --frozen               the values never move: registers hold the start values
                         below and what was written
  --tick-every-read      the values move by 0.1 s of meter time before every read
                         answer, so that back-to-back reads all differ
  --dump                 after each answer to a read print "read K v0 .. v41"
                         (K counts reads answered, from 1; the values sent,
                         before faults), after each write "write R V", on stdout
  --seed S               seed for the random faults and garbage (default 1)
  --text-period MS       period of the text-mode line (default 1000)
  --latency MS           answer every request (reads, writes, exceptions) MS
                         after it arrived, as a meter that takes its time does;
                         unlike --delay this is no fault and hits every answer

Faults (a "reply" is an answer to a read; write echoes stay correct; the Kth
reply is counted from 1 and every reply counts, dropped ones too):
  --corrupt-crc-every N  every Nth reply with its CRC wrong
  --flip-bit-every N     every Nth reply with one random bit flipped
  --replace-bytes-every N every Nth reply with 1..4 random bytes replaced by
                         other values, the CRC left as it was
  --drop-every N         every Nth reply not sent
  --fault-every N        the faults below hit every Nth reply (default 1: all)
  --truncate K           send only the first K bytes
  --garbage-before N     N random bytes before the reply
  --garbage-after N      N random bytes after the reply
  --delay MS             wait MS before answering
  --pause-mid-frame MS   send half the reply, wait MS, send the rest
  --reply-id N           reply from address N (CRC correct)
  --reply-function F     function byte F in the reply (CRC correct)
  --reply-bytecount N    byte count N in the reply (CRC correct)
  --exception CODE       answer reads with 0x83 CODE (CRC correct)
  --silent               never answer anything
  --silent-after N       after N replies answer nothing (writes ignored too)
  --silent-for MS        ... for MS, then answer again (default: for good)
  --close-after N        close the line after N replies: an unplugged adapter
  --close-after-ms MS    close the line MS after it was opened
  --close-after-input-ms MS
                         close the line MS after its first input arrived, so a
                         client that connects late still gets its time
  --reopen-after MS      after a close, open a new terminal MS later, print
                         "reopened PATH" and move --link to it; counts start
                         again. Without it the program ends after a close.
  --help                 this text

Start values (also those of --frozen), register: raw value
  0: the --id   1: 0      2: 515 (0x0203)  3: 1248   4: 1500   5: 253
  6: 187        7: 950    8: 123           9: 1000   10: 144   11: 9500
  12: 1460      13: 1050  14: 5000         15: 0     16: 600   17: 0
  18: 0         19: 0     20: 10           21: 125   22: 50    23: 10240
  24: 1000      25: 100   26: 0            27: 2     28: 0     29: 1
  30: 0         31: 0     32: 0            33: 32768 34: 3     35: 49320
  36: 356       37: 502   38: 5385         39: 7171  40: 1234  41: 0
Moving values: a battery discharging at about 1.5 A for 90 s, then charging at
2 A for 30 s; voltage, current, power, temperature, Ah left, Wh used,
percentage, alarm and relay states follow, encoded with the decimals and sign
of register 2.

Ends on SIGINT, SIGTERM, SIGHUP and when its parent process ends.
)";

// Accepts a decimal number only if it fills the whole text and lies in min..max. On failure out
// keeps its old value.
bool parseInt(const char* text, long min, long max, int& out)
{
    // strtol reports overflow only through errno and doesn't clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end == text catches empty text, and *end catches leftovers such as the "x" in "12x". The
    // range is checked while the value is still a long, so the cast to int below loses nothing as
    // long as min and max fit an int.
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Ties an option name to the int member it sets and to its inclusive range, so that one loop in
// parseArguments() can serve the whole table.
struct IntOption {
    const char* name;
    int SimOptions::*field;
    long min;
    long max;
};

// A new option with a plain int value needs only a row here and its member in SimOptions. Names
// must be unique, because the search loop doesn't stop at the first match and a second row would
// take a further word as its value.
const IntOption IntOptions[] = {
    {"--baud", &SimOptions::baud, 1, 4000000},
    {"--text-period", &SimOptions::textPeriodMs, 10, 3600000},
    {"--latency", &SimOptions::latencyMs, 0, 3600000},
    {"--corrupt-crc-every", &SimOptions::corruptCrcEvery, 1, INT_MAX},
    {"--flip-bit-every", &SimOptions::flipBitEvery, 1, INT_MAX},
    {"--replace-bytes-every", &SimOptions::replaceBytesEvery, 1, INT_MAX},
    {"--drop-every", &SimOptions::dropEvery, 1, INT_MAX},
    {"--fault-every", &SimOptions::faultEvery, 1, INT_MAX},
    {"--truncate", &SimOptions::truncate, 0, 1000},
    {"--garbage-before", &SimOptions::garbageBefore, 0, 100000},
    {"--garbage-after", &SimOptions::garbageAfter, 0, 100000},
    {"--delay", &SimOptions::delayMs, 0, 3600000},
    {"--pause-mid-frame", &SimOptions::pauseMidFrameMs, 0, 3600000},
    {"--reply-id", &SimOptions::replyId, 0, 255},
    {"--reply-function", &SimOptions::replyFunction, 0, 255},
    {"--reply-bytecount", &SimOptions::replyByteCount, 0, 255},
    {"--exception", &SimOptions::exception, 0, 255},
    {"--silent-after", &SimOptions::silentAfter, 0, INT_MAX},
    {"--silent-for", &SimOptions::silentForMs, 0, INT_MAX},
    {"--close-after", &SimOptions::closeAfter, 0, INT_MAX},
    {"--close-after-ms", &SimOptions::closeAfterMs, 0, INT_MAX},
    {"--close-after-input-ms", &SimOptions::closeAfterInputMs, 0, INT_MAX},
    {"--reopen-after", &SimOptions::reopenAfterMs, 0, INT_MAX},
};

// Returns the exit code 2, so that callers can report and leave in one statement.
int bad(const char* message, std::string_view option)
{
    // The option is printed by length because a string_view needn't end in a null: for "--delay=x"
    // the view covers "--delay" but the characters after it are "=x".
    std::fprintf(stderr, "meter-sim: %s: %.*s (see --help)\n", message, static_cast<int>(option.size()), option.data());
    return 2;
}


// "1,2,5-8": addresses 1..247, each once, in the order given.
bool parseIds(const std::string& text, std::vector<int>& ids)
{
    ids.clear();
    std::size_t at = 0;
    // The test is <= so that an empty item at the end is still looked at: "1," leaves at equal to
    // the size, the item is empty and parseInt() rejects it. Empty text fails the same way. After
    // a good last item at is one past the size and the loop ends.
    while (at <= text.size()) {
        // Without a further comma find() gives npos, which min() turns into the end of the text.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const std::size_t dash = item.find('-');
        int from = 0;
        int to = 0;
        if (dash == std::string::npos) {
            if (!parseInt(item.c_str(), 1, 247, from))
                return false;
            to = from;
        } else if (!parseInt(item.substr(0, dash).c_str(), 1, 247, from)
                   || !parseInt(item.substr(dash + 1).c_str(), 1, 247, to) || to < from) {
            return false;
        }
        for (int id = from; id <= to; ++id) {
            // Overlaps count as duplicates too: "3,2-4" adds 3, then 2, and fails on the second 3.
            // The ids gathered so far stay in the vector, so a caller mustn't use it after a false
            // result.
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                return false;
            ids.push_back(id);
        }
        at = comma + 1;
    }
    return !ids.empty();
}

// What a --for section may not hold: the options of the line itself.
bool lineOption(std::string_view arg)
{
    for (const char* name : {"--id", "--for", "--link", "--baud", "--strict-baud", "--dump", "--seed", "--text-period",
                             "--close-after", "--close-after-ms", "--close-after-input-ms", "--reopen-after"})
        if (arg == name)
            return true;
    return false;
}

// Applies the words to options from left to right, skipping args[0] as the program name. Members
// not mentioned keep the values they came with. After an error options may be half filled.
int parseArguments(const std::vector<char*>& args, SimOptions& options)
{
    const int argc = int(args.size());
    char* const* argv = args.data();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--password=a=b" gives the value "a=b". Words without
        // the leading dashes are left whole and end as unknown options.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = std::string(arg.substr(eq + 1));
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Fetches the value from behind the '=' or from the next word. In the second case it moves
        // i on, so the loop doesn't read the value as an option; it must therefore be called just
        // once per option. The next word is taken even if it starts with dashes.
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };

        if (arg == "--help" || arg == "-h") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--frozen" || arg == "--dump" || arg == "--silent" || arg == "--tick-every-read"
            || arg == "--strict-baud" || arg == "--spin") {
            if (hasValue)
                return bad("takes no value", arg);
            (arg == "--frozen"        ? options.frozen
             : arg == "--dump"        ? options.dump
             : arg == "--silent"      ? options.silent
             : arg == "--strict-baud" ? options.strictBaud
             : arg == "--spin"        ? options.spin
                                      : options.tickEveryRead) = true;
            continue;
        }
        if (arg == "--id") {
            if (!takeValue())
                return bad("needs a value", arg);
            if (!parseIds(value, options.ids))
                return bad("not a list of distinct addresses 1..247 (such as 1,2,5-8)", arg);
            // parseIds() fails on an empty list, so there is a first element. parseOptions() later
            // replaces id in each meter's own copy.
            options.id = options.ids.front();
            continue;
        }
        if (arg == "--link" || arg == "--password" || arg == "--seed") {
            if (!takeValue())
                return bad("needs a value", arg);
            if (arg == "--link") {
                if (value.empty())
                    return bad("needs a path", arg);
                options.link = value;
            } else if (arg == "--password") {
                options.password = value;
            } else {
                // Handled apart from IntOptions because the table can point only to int members,
                // while the seed is stored unsigned. Going through an int limits it to 0..INT_MAX.
                int seed = 0;
                if (!parseInt(value.c_str(), 0, INT_MAX, seed))
                    return bad("not a number from 0", arg);
                options.seed = static_cast<std::uint32_t>(seed);
            }
            continue;
        }
        bool known = false;
        for (const IntOption& option : IntOptions) {
            if (arg != option.name)
                continue;
            known = true;
            if (!takeValue())
                return bad("needs a value", arg);
            if (!parseInt(value.c_str(), option.min, option.max, options.*option.field))
                return bad("value out of range or not a number", arg);
        }
        if (!known)
            return bad("unknown option", arg);
    }
    // Checked after the loop so that the order of the two options doesn't matter. The table
    // accepts --baud from 1 up, so a 0 here means that it wasn't given.
    if (options.strictBaud && options.baud == 0)
        return bad("needs --baud", "--strict-baud");
    // The table lets 0 through so that it gets this more helpful message. The default of truncate
    // must be something other than 0, or every command line would end here.
    if (options.truncate == 0)
        return bad("a reply of 0 bytes is --drop-every 1", "--truncate");
    return -1;
}

} // namespace

// Fills options from the common words and meters with one entry per address, in the order of --id.
// With "--id 1,2 --delay 50 --for 2 --delay 200", meter 1 waits 50 ms and meter 2 waits 200 ms.
int parseOptions(int argc, char** argv, SimOptions& options, std::vector<SimOptions>& meters)
{
    // Split into what every meter gets and the sections of --for.
    std::vector<char*> common{argv[0]};
    // Each section holds its address and its words, in the order given. The same address may come
    // up more than once.
    std::vector<std::pair<int, std::vector<char*>>> sections;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Looked for while splitting, before other options are checked, so "--bogus --help" prints
        // the help and not an error.
        if (arg == "--help" || arg == "-h") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--for" || arg.starts_with("--for=")) {
            // The address is either the next word or what follows the six characters of "--for=";
            // a null pointer marks a missing next word.
            const char* text = arg == "--for" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 6;
            int id = 0;
            if (!text)
                return bad("needs a value", "--for");
            if (!parseInt(text, 1, 247, id))
                return bad("value out of range or not a number", "--for");
            // The program name fills the first place, as in common, because parseArguments()
            // starts at index 1.
            sections.push_back({id, {argv[0]}});
            continue;
        }
        if (!sections.empty()) {
            // Without an '=' find() gives npos and substr() keeps the whole word.
            const std::string_view name = arg.substr(0, arg.find('='));
            if (lineOption(name))
                return bad("is for the whole line, not one meter: give it before the first --for", name);
            sections.back().second.push_back(argv[i]);
        } else {
            common.push_back(argv[i]);
        }
    }
    // Has to come before the checks below, since it fills options.ids. It also catches a common
    // option left without its value, which in the joined list would swallow the first word of a
    // section.
    if (const int code = parseArguments(common, options); code >= 0)
        return code;
    // A --for may stand for a listed address only; otherwise its options would be dropped without
    // a word.
    for (const auto& [id, args] : sections)
        if (std::find(options.ids.begin(), options.ids.end(), id) == options.ids.end())
            return bad("names no meter of --id", "--for " + std::to_string(id));
    meters.clear();
    for (const int id : options.ids) {
        std::vector<char*> args = common;
        // All sections for this address are appended after the common words, so they win, and
        // among them the last one does. begin() + 1 leaves out the program name. A flag set in the
        // common part can't be switched off here, as flags are only ever set to true.
        for (const auto& [forId, section] : sections)
            if (forId == id)
                args.insert(args.end(), section.begin() + 1, section.end());
        // Starts from the defaults for each meter, so nothing from one meter's section reaches the
        // next.
        SimOptions meter;
        if (const int code = parseArguments(args, meter); code >= 0)
            return code;
        // Parsing set id to the first address of the list, as --id is among the common words, so
        // the meter's own address is put in afterwards.
        meter.id = id;
        meters.push_back(meter);
    }
    return -1;
}
