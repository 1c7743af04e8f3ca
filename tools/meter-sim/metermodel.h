#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 42 holding registers of the meter and the battery behind it. The
// registers hold what the meter would show; tick() moves the measurements on
// like a real shunt meter's, writes change settings.
class MeterModel {
public:
    static constexpr int RegisterCount = 42;
    using Registers = std::array<std::uint16_t, RegisterCount>;

    // place: where the meter stands among several on one line (0 for the
    // first); the others start and move apart from it, so that each table
    // can be told from the others.
    explicit MeterModel(int deviceId, int place = 0);

    // The documented start values (also the values of a frozen meter).
    static Registers initialRegisters(int deviceId);

    const Registers& registers() const { return regs_; }
    std::uint16_t reg(int n) const { return regs_[static_cast<std::size_t>(n)]; }
    int deviceId() const { return regs_[0]; }

    enum class WriteResult { Done, BadAddress, BadValue };
    WriteResult write(int address, std::uint16_t value);

    // Advances the battery by dt seconds and re-encodes the measurements.
    void tick(double dt);

    bool modbusMode() const { return regs_[27] == ModbusMode; }
    void toggleOutputMode();
    // The line a meter in text mode prints now and then.
    std::string textLine() const;

    static constexpr std::uint16_t ModbusMode = 2;
    static constexpr std::uint16_t TextMode = 1;

private:
    void encode(double dt);

    Registers regs_{};
    double time_ = 0;
    double volts_ = 12.48;
    double amps_ = 1.5;
    double celsius_ = 25.3;
    double remainingAh_ = 95.0;
    double consumedWh_ = 123.0;
    double chargingFor_ = 0;
    double alarmFor_ = 0;
    bool cycleCounted_ = false;
    std::uint32_t noise_ = 12345;
    double voltOffset_ = 0;
    double ampOffset_ = 0;
};
