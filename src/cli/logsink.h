#pragma once

#include "record/durablefile.h"
#include "record/measurementlog.h"
#include "session/meterreading.h"

#include <QString>

#include <cstdint>
#include <memory>

// Where `log` writes its lines. A folder gets a new file from the
// measurement log, named and written as the window writes it; a named file
// (replaced when it exists) or stdout ("-") gets the same header and lines,
// each handed to the operating system whole in one write by a thread of the
// file's own and synced about every second, so a killed program leaves no
// torn line and a reader that stalls holds up no reading.
class LogSink {
public:
    virtual ~LogSink() = default;

    // withDevice: several meters are logged, each line says whose it is.
    static std::unique_ptr<LogSink> inFolder(const QString& folder, bool withDevice = false);
    static std::unique_ptr<LogSink> toFile(const QString& path, bool withDevice = false);

    // False, with failure() set, when the file cannot be created or its
    // header written.
    virtual bool start() = 0;
    // Does nothing once the sink failed.
    virtual void write(const MeterReading& reading) = 0;
    // Writes what waits, syncs and closes; false, with failure() set, when
    // anything failed on the way.
    virtual bool stop() = 0;
    // Whether a write failed since start (the file keeps its whole lines).
    virtual bool failed() = 0;
    // Why, in the current language.
    virtual QString failure() const = 0;
    // The file written, for messages ("-" for stdout).
    virtual QString path() const = 0;
    virtual std::uint64_t lines() = 0;
};
