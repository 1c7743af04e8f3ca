#pragma once

// What the fault cases share: the simulated meter as a child process, and the
// program's read path without a window (the channel, reply assembly and
// rendering into an in-memory table).

#include "app/appstate.h"
#include "modbus/replyassembly.h"
#include "registers/memorytable.h"
#include "serial/serialchannel.h"
#include "serial/statuslamp.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using RegisterValues = std::array<std::uint16_t, 42>;

// The registers of meter-sim --frozen --id 1 (its documented start values).
extern const RegisterValues FrozenValues;

class MeterSim {
public:
    // Starts meter-sim with these options and waits for the device path.
    explicit MeterSim(const QStringList& options);
    ~MeterSim();

    bool started() const { return !device_.isEmpty(); }
    QString device() const { return device_; }
    // Output lines after the device path ("read K v0 .. v41", "reopened PATH"),
    // waiting up to ms for at least one more when none is pending.
    QStringList takeLines(int ms = 0);
    // Waits for a line starting with prefix; returns it, or an empty text.
    QString waitForLine(const QString& prefix, int ms);
    // The values of every "read K ..." line seen so far, in order.
    std::vector<RegisterValues> dumpedReads();

private:
    void collect();

    QProcess process_;
    QString device_;
    QByteArray pending_;
    QStringList lines_;
    std::vector<RegisterValues> reads_;
};

// The read path of the program without its window. read() does what the
// window's read action does to the reply state, and sends the request.
class HeadlessReader {
public:
    HeadlessReader();
    ~HeadlessReader();

    // Maps COM1 to device and opens it.
    bool open(const QString& device, int baud = 115200);
    void close();

    // Builds the read request for device 1, clears the reply state, sends it.
    bool read();
    // Waits until one more reply completed (rendered or discarded) than
    // `completedBefore`, or ms pass. True when it did.
    bool waitForCompletion(std::uint64_t completedBefore, int ms);
    // Waits until `count` bytes have arrived since the last read(), or ms pass.
    bool waitForBytes(qint64 count, int ms);
    // Runs the event loop until no byte arrived for quietMs (at most maxMs).
    void waitQuiet(int quietMs, int maxMs);

    std::uint64_t completed() const { return assembly.renderedReplies + assembly.badReplies; }
    RegisterValues shownValues() const; // column 0 of the 42 rows
    bool showsTableOf(const RegisterValues& values) const; // columns 0, 2, 3 agree

    QTemporaryDir configDir;
    QSettings settings;
    AppState state;
    PlainLamp lamp;
    MemoryTable table;
    ReplyAssembly assembly;
    SerialChannel channel;
    qint64 bytesSinceRead = 0;
    qint64 bytesTotal = 0;
    QElapsedTimer sinceLastByte;
};

// Resident memory of this process in kB (VmRSS), open file descriptors, and
// CPU time of all its threads in ms.
long residentKb();
int openDescriptors();
double cpuMs();
