#pragma once

// meterhost-cli run as a user runs it, for the log and monitor suites: in
// English, with a settings folder of its own; and the log's lines read back
// by the rules its format states.

#include "../record/lineregisters.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>

class CliProcess {
public:
    CliProcess()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        process_.setProcessEnvironment(env);
    }
    ~CliProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    void start(const QStringList& arguments) { process_.start(QStringLiteral(METERHOST_CLI_PATH), arguments); }
    bool started() { return process_.waitForStarted(10000); }
    // Waits for the end; false when it did not come within timeoutMs.
    bool finish(int timeoutMs = 60000)
    {
        const bool done = process_.waitForFinished(timeoutMs);
        out_ += process_.readAllStandardOutput();
        err_ += process_.readAllStandardError();
        return done;
    }
    // Runs to the end at once.
    int run(const QStringList& arguments, int timeoutMs = 60000)
    {
        start(arguments);
        if (!started() || !finish(timeoutMs))
            return -1;
        return exitCode();
    }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }

    QProcess& process() { return process_; }
    QByteArray out() const { return out_; }
    QByteArray err() const { return err_; }

private:
    QTemporaryDir config_;
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a log with their line ends: "...\r\n" each, the last one as it
// is when it has none.
inline QList<QByteArray> rawLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(from, next - from);
        from = next;
    }
    return lines;
}

using Registers = std::array<std::uint16_t, 42>;

// The registers of meter-sim's "read K v0 .. v41" lines (--dump), in order.
inline std::vector<Registers> dumpedReads(const QByteArray& output)
{
    std::vector<Registers> reads;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 44 || words[0] != "read")
            continue;
        Registers values{};
        for (int r = 0; r < 42; ++r)
            values[std::size_t(r)] = std::uint16_t(words[r + 2].toUInt());
        reads.push_back(values);
    }
    return reads;
}
