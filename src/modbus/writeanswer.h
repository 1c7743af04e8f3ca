#pragma once

#include <cstdint>
#include <vector>

// What has come back so far for one Write Single Register request.
enum class WriteAnswer {
    Pending,   // nothing yet, or the start of an echo or of an exception reply
    Echo,      // the request itself: the meter took the value
    Exception, // function 0x86 from the same address with a correct CRC
    Wrong,     // anything else
};

// exceptionCode is set for Exception.
WriteAnswer classifyWriteAnswer(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& received,
                                int& exceptionCode);
