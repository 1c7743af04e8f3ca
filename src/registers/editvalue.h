#pragma once

#include <cstdint>
#include <string_view>

// What an in-place edit of a register's raw value may write. The text must be
// a whole decimal number: full-width digits and signs count as their ASCII
// forms, blanks around it are allowed, nothing else. A number above the
// register's write limit is written as the limit however large it is (it never
// wraps), a negative one as 0. Register 0, the meter's own address, takes only
// the unicast addresses 1 to 247 (0 would be the broadcast address: the meter
// would answer no more), then clamped like any other.
struct EditValue {
    enum class Verdict {
        Write,           // value as typed
        Clamped,         // value is the limit or 0
        NotAWholeNumber, // nothing is written
        NotAnAddress,    // register 0 outside 1..247: nothing is written
    };
    Verdict verdict = Verdict::NotAWholeNumber;
    std::int32_t value = 0;

    bool writes() const { return verdict == Verdict::Write || verdict == Verdict::Clamped; }
};

inline constexpr int FirstUnicastAddress = 1;
inline constexpr int LastUnicastAddress = 247;

EditValue checkEditValue(std::string_view text, int row, std::int32_t limit);
