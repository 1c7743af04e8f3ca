#pragma once

#include "../registers/replyfixture.h"
#include "session/meterreading.h"

#include <algorithm>

// A reading of the registers given, as the session hands it on.
inline MeterReading readingOf(const ReplyFixture& reply)
{
    MeterReading reading;
    reading.deviceId = reply.device;
    const std::vector<std::uint8_t> bytes = reply.bytes();
    std::copy(bytes.begin(), bytes.end(), reading.frame.begin());
    return reading;
}

// meter-sim's start values (its --help), the serial number 2021年9月 28日:3 01234.
inline ReplyFixture simReply(int device = 1)
{
    ReplyFixture r;
    r.device = std::uint8_t(device);
    const int values[42] = {device, 0, 515, 1248, 1500, 253, 187, 950, 123, 1000, 144, 9500, 1460, 1050,
                            5000, 0, 600, 0, 0, 0, 10, 125, 50, 10240, 1000, 100, 0, 2, 0, 1, 0, 0, 0,
                            32768, 3, 49320, 356, 502, 5385, 7171, 1234, 0};
    for (int i = 0; i < 42; ++i)
        r.set(i, std::uint16_t(values[i]));
    return r;
}
