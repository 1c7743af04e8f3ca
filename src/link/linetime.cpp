#include "link/linetime.h"

#include <chrono>

qint64 lineTimeNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime lineTimeToDateTime(qint64 lineTimeUs)
{
    return QDateTime::fromMSecsSinceEpoch(lineTimeToEpochMs(lineTimeUs));
}

qint64 lineTimeToEpochMs(qint64 lineTimeUs)
{
    using namespace std::chrono;
    // The wall clock in microseconds too: read in milliseconds it was up to
    // one off from call to call, and two times taken a fraction of a
    // millisecond apart could come out in the wrong order.
    const qint64 wallNowUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 wallUs = wallNowUs - (lineTimeNowUs() - lineTimeUs);
    return wallUs >= 0 ? wallUs / 1000 : -((-wallUs + 999) / 1000);
}
