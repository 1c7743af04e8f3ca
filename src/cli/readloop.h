#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class CliLine;
class Poller;
class QEventLoop;

// What `log` and `monitor` share: --period and --duration, reading on the
// window's refresh timer until the duration is over or SIGINT/SIGTERM comes,
// a port lost meanwhile opened again, and the faults counted by cause. With
// several --id the meters are read in turn by a poller, one round a period.
class ReadLoop final : public QObject {
    Q_OBJECT
public:
    enum class End { Duration, Signal, Stopped };

    explicit ReadLoop(CliLine& line, QObject* parent = nullptr);
    ~ReadLoop() override;

    void addOptions(QCommandLineParser& parser);
    // False, with error() set, when a value is not valid.
    bool takeOptions(const QCommandLineParser& parser);
    QString error() const { return error_; }

    // 0 reads back to back.
    int periodMs() const { return periodMs_; }
    // 0 runs until stopped.
    qint64 durationMs() const { return durationMs_; }

    // Reads at once and then every period on the opened line, turning the
    // event loop, until the duration is over, a stop signal came or stop().
    End run();
    // Ends run() from one of its handlers (a file that failed).
    void stop();

    std::uint64_t tables() const { return tables_; }
    // The faults seen, by cause in words, in the order they first came.
    const std::vector<std::pair<QString, std::uint64_t>>& faults() const { return faults_; }
    QString faultsText() const;
    // Tables per second over about the last two seconds (since the start before).
    double tablesPerSecond();
    qint64 elapsedMs() const { return running_.isValid() ? running_.elapsed() : 0; }

private:
    void countFault(const QString& cause);
    void onTick();
    bool several() const;

    CliLine& line_;
    QCommandLineOption period_;
    QCommandLineOption duration_;
    QString error_;
    int periodMs_ = 1000;
    qint64 durationMs_ = 0;

    QEventLoop* loop_ = nullptr;
    Poller* poller_ = nullptr;
    End end_ = End::Stopped;
    bool lost_ = false;
    bool gatewayDown_ = false;
    QElapsedTimer sinceReopen_;
    QElapsedTimer running_;
    std::uint64_t tables_ = 0;
    std::vector<std::pair<QString, std::uint64_t>> faults_;
    std::vector<std::pair<qint64, std::uint64_t>> rateSamples_;
};

// The one line on stderr that a command running on a terminal keeps
// rewriting; cleared before anything else is said.
namespace ProgressLine {
void show(const QString& text);
void clear();
} // namespace ProgressLine
