/*
 * Converts single frames between RTU and Modbus TCP and measures the frame at the front of a
 * received stream. Outgoing frames pass through fromRtu; incoming bytes go to head first, whose
 * size then bounds what toRtu may be given.
 */
#include "modbus/mbap.h"

#include "modbus/crc16.h"

namespace Mbap {

std::optional<std::vector<std::uint8_t>> fromRtu(const std::uint8_t* rtu, std::size_t size, std::uint16_t transaction)
{
    // Address, function code, CRC at the least.
    if (size < 4 || size - 2 > MaxLength)
        return std::nullopt;
    // The size test above keeps size - 2 from wrapping and the CRC input from being empty.
    const std::int32_t crc = crc16Modbus(rtu, size - 2);
    if (rtu[size - 2] != (crc & 0xFF) || rtu[size - 1] != ((crc >> 8) & 0xFF))
        return std::nullopt;
    const std::size_t length = size - 2; // unit id and PDU
    std::vector<std::uint8_t> adu;
    adu.reserve(6 + length);
    adu.push_back(std::uint8_t(transaction >> 8));
    adu.push_back(std::uint8_t(transaction & 0xFF));
    adu.push_back(0);
    adu.push_back(0);
    adu.push_back(std::uint8_t(length >> 8));
    adu.push_back(std::uint8_t(length & 0xFF));
    // The RTU address becomes the unit id, the header's seventh byte: an 8-byte request has length
    // 6 and becomes 12 bytes.
    adu.insert(adu.end(), rtu, rtu + length);
    return adu;
}

std::vector<std::uint8_t> toRtu(const std::uint8_t* adu, std::size_t size)
{
    if (size < HeaderLength)
        return {};
    // The length field is not consulted, so size must end at this frame.
    std::vector<std::uint8_t> rtu(adu + 6, adu + size);
    const std::int32_t crc = crc16Modbus(rtu);
    rtu.push_back(std::uint8_t(crc & 0xFF));
    rtu.push_back(std::uint8_t((crc >> 8) & 0xFF));
    return rtu;
}

Head head(const std::uint8_t* data, std::size_t size)
{
    Head h;
    if (size < 6)
        return h;
    const std::uint16_t protocol = std::uint16_t((data[2] << 8) | data[3]);
    const std::uint16_t length = std::uint16_t((data[4] << 8) | data[5]);
    // A unit id and a function code at the least.
    if (protocol != 0 || length < 2 || length > MaxLength) {
        h.state = Head::State::Invalid;
        return h;
    }
    h.transaction = std::uint16_t((data[0] << 8) | data[1]);
    // Length 87 needs 93 bytes; until then the state stays Partial, though transaction is already
    // set.
    if (size >= 6 + std::size_t(length)) {
        h.state = Head::State::Complete;
        h.size = 6 + std::size_t(length);
    }
    return h;
}

} // namespace Mbap
