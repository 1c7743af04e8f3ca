#pragma once

#include <QDateTime>
#include <QtGlobal>

// Times of bytes on the line: microseconds of the steady clock, taken on the
// reader thread where the bytes are read or written. Steady, so that silences
// between bytes are measured right even when the wall clock is set.
qint64 lineTimeNowUs();

// The local wall-clock time at which a line time was taken.
QDateTime lineTimeToDateTime(qint64 lineTimeUs);
// The same in milliseconds since the epoch, without the time zone (whose
// lookup asks the system for its zone file every time).
qint64 lineTimeToEpochMs(qint64 lineTimeUs);
