#include "modbus/writeanswer.h"

#include "modbus/crc16.h"
#include "modbus/modbuswire.h"

#include <algorithm>

WriteAnswer classifyWriteAnswer(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& received,
                                int& exceptionCode)
{
    using namespace ModbusWire;
    constexpr std::size_t ExceptionLength = 5;
    if (request.size() != std::size_t(RequestLength) || received.empty())
        return WriteAnswer::Pending;

    const std::size_t common = std::min(received.size(), request.size());
    if (std::equal(received.begin(), received.begin() + std::ptrdiff_t(common), request.begin()))
        return received.size() >= request.size() ? WriteAnswer::Echo : WriteAnswer::Pending;

    if (received[0] != request[0])
        return WriteAnswer::Wrong;
    if (received.size() < 2)
        return WriteAnswer::Pending;
    if (received[1] != (FunctionWriteSingle | ExceptionFlag))
        return WriteAnswer::Wrong;
    if (received.size() < ExceptionLength)
        return WriteAnswer::Pending;
    const std::int32_t crc = crc16Modbus(received.data(), 3);
    if (received[3] != (crc & 0xFF) || received[4] != ((crc >> 8) & 0xFF))
        return WriteAnswer::Wrong;
    exceptionCode = received[2];
    return WriteAnswer::Exception;
}
