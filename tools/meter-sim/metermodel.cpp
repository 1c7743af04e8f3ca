/*
 * Keeps the battery twice: as doubles that carry the physics, and as the 16-bit registers a reader
 * sees. tick() moves the doubles on and ends in encode(), which scales and rounds them into the
 * registers, so measured registers are results and not the source of the next step. Settings go
 * the other way: write() stores them in the registers, where tick() and encode() look them up.
 * Positive current means discharge throughout.
 */
#include "metermodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double Pi = 3.14159265358979323846;

std::uint16_t clampRaw(double v)
{
    // Written as a negated test so that NaN ends at 0 too; casting NaN or -1 to an unsigned type
    // would be undefined. Large values stop at 65535 instead of wrapping.
    if (!(v > 0))
        return 0;
    return static_cast<std::uint16_t>(std::min(65535.0, std::round(v)));
}

double power10(int d)
{
    double p = 1;
    for (int i = 0; i < d; ++i)
        p *= 10;
    return p;
}

} // namespace

MeterModel::MeterModel(int deviceId, int place) : regs_(initialRegisters(deviceId))
{
    // Place 0 needs no encoding, as the start registers already agree with the doubles: 12.48 V is
    // 1248, 1.5 A is 1500.
    if (place <= 0)
        return;
    voltOffset_ = 0.5 * place;
    ampOffset_ = 0.25 * place;
    time_ = 7.0 * place;
    noise_ += 7919u * static_cast<std::uint32_t>(place);
    volts_ += voltOffset_;
    amps_ += ampOffset_;
    if (place % 2 == 1)
        regs_[2] = 0x0102; // voltage 1 decimal, current 2
    // Must follow the change of register 2, whose decimals set the scale. At place 1, 12.98 V with
    // 1 decimal gives 130 and 1.75 A with 2 decimals gives 175. A dt of 0 adds no alarm time.
    encode(0);
}

MeterModel::Registers MeterModel::initialRegisters(int deviceId)
{
    return {
        static_cast<std::uint16_t>(deviceId), // 0 device address
        0,      // 1 settings screen step
        0x0203, // 2 voltage 2 decimals, DAC01 0 decimals, current 3 decimals, positive
        1248,   // 3 12.48 V
        1500,   // 4 1.500 A
        253,    // 5 +25.3 degrees
        187,    // 6 18.7 W
        950,    // 7 95.0 Ah left
        123,    // 8 123 Wh used
        1000,   // 9 100.0 Ah nominal
        144,    // 10 14.4 V resets to full
        9500,   // 11 95.00 %
        1460,   // 12 voltage upper limit
        1050,   // 13 voltage lower limit
        5000,   // 14 current upper limit
        0,      // 15 current lower limit
        600,    // 16 temperature upper limit
        0,      // 17 temperature lower limit
        0, 0,   // 18, 19
        10,     // 20 seconds out of range allowed
        125,    // 21 backlight countdown
        50,     // 22 backlight current
        10240,  // 23 0..10 V calibration
        1000,   // 24 shunt 100.0 A at 75 mV
        100,    // 25 zero suppression
        0,      // 26 line loss compensation
        ModbusMode, // 27 output mode
        0,      // 28 over-voltage / over-temperature
        0x0001, // 29 over-current / relay closed
        0, 0, 0, // 30..32 DAC values
        32768,  // 33 10..95 V calibration
        3,      // 34 charge cycles
        0xC0A8, 0x0164, // 35, 36 IP 192.168.1.100
        502,    // 37 port
        0x1509, // 38 serial number: 2021, September
        0x1C03, // 39 day 28, batch 3
        1234,   // 40 serial number
        0,      // 41
    };
}

MeterModel::WriteResult MeterModel::write(int address, std::uint16_t value)
{
    if (address < 0 || address >= RegisterCount)
        return WriteResult::BadAddress;
    if (address == 0 && (value < 1 || value > 247))
        return WriteResult::BadValue;
    regs_[static_cast<std::size_t>(address)] = value;
    // encode() rewrites registers 7 and 8 from the doubles, so without this the next tick would
    // undo the write. A raw 500 in register 7 means 50.0 Ah.
    if (address == 7)
        remainingAh_ = value / 10.0;
    if (address == 8)
        consumedWh_ = value;
    return WriteResult::Done;
}

void MeterModel::toggleOutputMode()
{
    // Any value but 2 counts as not Modbus, so a register holding 0 toggles to 2.
    regs_[27] = modbusMode() ? TextMode : ModbusMode;
}

void MeterModel::tick(double dt)
{
    time_ += dt;
    noise_ = noise_ * 1103515245u + 12345u;
    // Takes 15 of the upper bits, because the low bits of such a generator repeat quickly, and
    // scales them to -0.5..0.5.
    const double jitter = static_cast<double>((noise_ >> 16) & 0x7FFF) / 32767.0 - 0.5;

    // Two minutes: 90 s of varying load, then 30 s on the charger.
    const double phase = std::fmod(time_, 120.0);
    const bool charging = phase >= 90.0;
    amps_ = charging ? -2.0 - ampOffset_ + 0.02 * jitter
                     : 1.5 + ampOffset_ + 0.4 * std::sin(2 * Pi * time_ / 20.0) + 0.02 * jitter;

    // The floor of 0.1 Ah keeps a nominal capacity of 0 in register 9 from causing a division by
    // zero below.
    const double capacity = std::max(0.1, regs_[9] / 10.0);
    remainingAh_ = std::clamp(remainingAh_ - amps_ * dt / 3600.0, 0.0, capacity);
    const double full = remainingAh_ / capacity;
    volts_ = 11.8 + voltOffset_ + 1.0 * full - 0.05 * amps_ + 0.004 * jitter;
    // Uses the voltage from before the reset, so the full charge shows in the voltage one tick
    // later.
    if (volts_ * 10.0 >= regs_[10])
        remainingAh_ = capacity;
    if (amps_ > 0)
        consumedWh_ += volts_ * amps_ * dt / 3600.0;
    celsius_ = 25.0 + 0.8 * std::sin(2 * Pi * time_ / 300.0) + 0.1 * std::fabs(amps_);

    if (charging) {
        chargingFor_ += dt;
        // The flag limits this to one cycle per charging stretch; it is cleared once the battery
        // discharges again.
        if (chargingFor_ >= 30.0 && !cycleCounted_) {
            regs_[34] = static_cast<std::uint16_t>(regs_[34] + 1);
            cycleCounted_ = true;
        }
    } else {
        chargingFor_ = 0;
        cycleCounted_ = false;
    }
    encode(dt);
}

void MeterModel::encode(double dt)
{
    const int reg2High = regs_[2] >> 8;
    int reg2Low = regs_[2] & 0xFF;
    const int voltDecimals = reg2High & 0x0F;
    const int ampDecimals = (reg2Low >= 16 ? reg2Low - 16 : reg2Low) & 0x0F;
    // Bit 4 of the low byte is the sign, the bits below it the decimals: 0x0203 becomes 0x0213 at
    // -2 A. The high byte is kept as written.
    reg2Low = ampDecimals + (amps_ < 0 ? 16 : 0);
    regs_[2] = static_cast<std::uint16_t>((reg2High << 8) | reg2Low);

    regs_[3] = clampRaw(volts_ * power10(voltDecimals));
    regs_[4] = clampRaw(std::fabs(amps_) * power10(ampDecimals));
    const long tenths = std::lround(celsius_ * 10.0);
    // Negative temperatures are 4096 plus the magnitude: -5.0 degrees would be 4096 + 50 = 4146.
    regs_[5] = static_cast<std::uint16_t>(tenths >= 0 ? tenths : 4096 - tenths);
    regs_[6] = clampRaw(volts_ * std::fabs(amps_) * 10.0);
    regs_[7] = clampRaw(remainingAh_ * 10.0);
    regs_[8] = clampRaw(consumedWh_);
    regs_[11] = clampRaw(remainingAh_ / std::max(0.1, regs_[9] / 10.0) * 10000.0);

    // The limits have fixed units, hundredths of a volt or ampere and tenths of a degree, so the
    // doubles are compared and not the registers, whose scale follows register 2.
    const bool overVolt = volts_ * 100.0 > regs_[12] || volts_ * 100.0 < regs_[13];
    const bool overTemp = celsius_ * 10.0 > regs_[16];
    const bool overAmp = std::fabs(amps_) * 100.0 > regs_[14];
    regs_[28] = static_cast<std::uint16_t>((overVolt ? 0x0100 : 0) | (overTemp ? 1 : 0));
    // Alarm time builds up over calls while any limit is broken, and one good reading clears it.
    // With register 20 at 10 the relay opens only after more than 10 s, and closes again at once.
    alarmFor_ = (overVolt || overTemp || overAmp) ? alarmFor_ + dt : 0;
    const bool relayClosed = alarmFor_ <= regs_[20];
    regs_[29] = static_cast<std::uint16_t>((overAmp ? 0x0100 : 0) | (relayClosed ? 1 : 0));
}

std::string MeterModel::textLine() const
{
    char line[128];
    std::snprintf(line, sizeof line, "U=%.2fV I=%.3fA P=%.1fW T=%+.1fC Q=%.1fAh R=%.2f%%\r\n", volts_, amps_,
                  volts_ * std::fabs(amps_), celsius_, remainingAh_, regs_[11] / 100.0);
    return line;
}
