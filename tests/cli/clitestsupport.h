#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

// meterhost-cli run as a user runs it: English (LANG=C.UTF-8), its settings
// in a folder of its own, stdin a closed pipe (not a terminal).
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};
CliRun runCli(const QTemporaryDir& config, const QStringList& arguments, int timeoutMs = 30000);
// The same with stdin a terminal (a pseudo-terminal of the test's own) on
// which `typed` has been typed; stdout and stderr stay pipes.
CliRun runCliTyping(const QTemporaryDir& config, const QStringList& arguments, const QByteArray& typed,
                    int timeoutMs = 30000);

// The Modbus bits a test needs, computed here bit by bit, not by the program's code.
namespace TestModbus {
std::uint16_t crc16(const QByteArray& frame);
QByteArray withCrc(QByteArray frame);
QByteArray readRequest(int deviceId);
QByteArray writeRequest(int deviceId, int address, int value);
// The 42 registers of a read reply, checked; empty when it is none.
std::optional<std::array<std::uint16_t, 42>> registersOf(const QByteArray& reply, int deviceId);
// What the meter on device holds now, read on a port of our own.
std::optional<std::array<std::uint16_t, 42>> readMeter(const QString& device, int deviceId = 1);
// Writes one register on a port of our own; true when echoed.
bool writeMeter(const QString& device, int address, int value, int deviceId = 1);
} // namespace TestModbus

// A meter on a pseudo-terminal of its own that serves reads and takes
// writes like meter-sim, except that it refuses writes of the registers
// told with an exception: what a meter does with a value it will not take.
class RefusingMeter {
public:
    explicit RefusingMeter(std::array<std::uint16_t, 42> registers, std::set<int> refused, int exceptionCode = 3);
    ~RefusingMeter();
    bool isValid() const { return master_ >= 0; }
    QString device() const { return device_; }
    std::array<std::uint16_t, 42> registers() const;
    // Every write request that arrived, refused or not, as (address, value).
    std::vector<std::pair<int, int>> writesAsked() const;

private:
    void run();
    void serve(const QByteArray& request);

    int master_ = -1;
    int slave_ = -1;
    QString device_;
    std::set<int> refused_;
    int code_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::array<std::uint16_t, 42> registers_;
    std::vector<std::pair<int, int>> writes_;
    std::thread thread_;
};

// meter-sim's start values, as its --help states them (register 0 is its --id).
std::array<std::uint16_t, 42> simStartValues(int id = 1);
