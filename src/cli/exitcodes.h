#pragma once

// What meterhost-cli's exit status says; the same for every command.
namespace ExitCode {

inline constexpr int Success = 0;
inline constexpr int Usage = 1;        // bad usage or a refused value
inline constexpr int PortFailed = 2;   // the port cannot be opened (missing, busy, not allowed)
inline constexpr int NoAnswer = 3;     // no answer, or only discarded replies
inline constexpr int Refused = 4;      // the meter refused (exception) or a read-back differed
inline constexpr int FileFailed = 5;   // a file could not be read or written
inline constexpr int Alarm = 6;        // log --exit-on-alarm: an alarm was raised

} // namespace ExitCode
