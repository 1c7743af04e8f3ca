#pragma once

#include "modbus/modbuswire.h"

#include <QByteArray>
#include <QMetaType>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One table as a line session read it: every consumer of readings (the
// window, the log, the trend, the counters, the command line) gets this.
struct MeterReading {
    int deviceId = 0;
    // The reply that passed its check, as it came off the line.
    std::array<std::uint8_t, ModbusWire::ReplyLength> frame{};
    // When its last byte was read (link/linetime.h); -1 when not known.
    qint64 lineTimeUs = -1;
    // The register map's decimal places with those of registers 3, 4 and 30
    // from this device's register 2: what its table is rendered with.
    std::vector<std::string> decimals;

    QByteArray bytes() const
    {
        return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
    }
    // The raw value of register r.
    std::uint16_t raw(int r) const
    {
        const std::size_t at = 3 + 2 * std::size_t(r);
        return std::uint16_t(frame[at] << 8 | frame[at + 1]);
    }
};

Q_DECLARE_METATYPE(MeterReading)
