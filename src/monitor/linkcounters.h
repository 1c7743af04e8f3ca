#pragma once

#include <cstdint>
#include <map>
#include <utility>

// The link at a glance: requests out, tables rendered, replies discarded (by
// cause and detail, an exception code for instance), of those the meter's
// refusals, and requests nobody answered. Plain integers, counted whether or
// not any window is open.
struct LinkCounters {
    std::uint64_t sent = 0;
    std::uint64_t rendered = 0;
    std::uint64_t discarded = 0;
    std::uint64_t timeouts = 0;
    std::uint64_t exceptions = 0;
    // (fault, detail) → count; fault is a ReplyFault value.
    std::map<std::pair<int, int>, std::uint64_t> discardedBy;

    void countDiscarded(int fault, int detail, bool exception)
    {
        ++discarded;
        if (exception)
            ++exceptions;
        ++discardedBy[{fault, detail}];
    }
    void clear() { *this = LinkCounters{}; }
};
