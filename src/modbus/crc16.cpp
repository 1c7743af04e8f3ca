/*
 * Computes the Modbus checksum bit by bit, without a table, in a signed 32-bit value so that the
 * -1 for no data cannot equal a CRC.
 */
#include "modbus/crc16.h"

std::int32_t crc16Modbus(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return -1;

    std::int32_t r = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        r ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            if (r & 1)
                r = (r >> 1) ^ 0xA001;
            else
                r >>= 1;
        }
    }
    return r;
}

std::int32_t crc16Modbus(const std::vector<std::uint8_t>& bytes)
{
    return crc16Modbus(bytes.data(), bytes.size());
}
