#pragma once

#include "app/appstate.h"
#include "session/linesession.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSettings>
#include <QString>

#include <memory>
#include <vector>

class PortLink;
class SerialChannel;

// The options every command that talks to a meter takes: --port, --baud,
// --id, --timeout; and the line they describe (a serial port or a gateway),
// opened through the window's own port mapping and settings.
class CliLine {
public:
    static constexpr int DefaultBaud = 9600;

    CliLine();
    ~CliLine();

    // For the commands that read several meters in turn: --id takes a list
    // (1,2,5-8). Before addOptions().
    void acceptSeveralIds();
    // Adds the common options to parser.
    void addOptions(QCommandLineParser& parser);
    // Reads them back; false, with error() set, when one is not valid.
    bool takeOptions(const QCommandLineParser& parser);
    // Parses the command line (--help and --version end the command there)
    // and takes the common options; false, with exit set, when the command
    // ends here.
    bool parse(QCommandLineParser& parser, const QStringList& arguments, int& exit);
    QString error() const { return error_; }

    // Opens the port; on failure prints why on stderr and returns false
    // (ExitCode::PortFailed for the caller).
    bool open();
    void close();

    // One read of the 42 registers within the timeout. Returns an ExitCode:
    // Success with reading set, NoAnswer, or Refused (an exception reply,
    // whose code is in exceptionCode). A message on stderr says what failed.
    int readOnce(MeterReading& reading, int* exceptionCode = nullptr);
    // What the last readOnce() that failed said, and the last fault of a
    // discarded reply in it (-1 when none came: no answer).
    QString lastMessage() const { return lastMessage_; }
    int lastFault() const { return lastFault_; }
    // Messages of readOnce() name this device first; 0 for none.
    void setSubject(int deviceId) { subject_ = deviceId; }

    LineSession& session() { return *session_; }
    AppState& state() { return state_; }
    SerialChannel& channel() { return *channel_; }
    // What the session talks through: the serial channel or a gateway.
    PortLink& link() { return *link_; }
    QSettings& settings() { return *settings_; }
    int deviceId() const { return deviceId_; }
    // Every --id, in order; deviceId() is the first.
    const std::vector<int>& deviceIds() const { return deviceIds_; }
    int baud() const { return baud_; }
    int timeoutMs() const { return timeoutMs_; }
    // How long a request really waits for its answer: on a slow serial line
    // at least the reply's own line time, whatever --timeout says.
    int answerWaitMs() const;
    // What the port option led to, for messages: "COM3 (/dev/ttyUSB2)" or the path.
    QString portText() const;

private:
    std::unique_ptr<QSettings> settings_;
    AppState state_;
    std::unique_ptr<SerialChannel> channel_;
    std::unique_ptr<PortLink> link_;
    std::unique_ptr<LineSession> session_;
    QCommandLineOption port_;
    QCommandLineOption baudOption_;
    QCommandLineOption id_;
    QCommandLineOption timeout_;
    QString error_;
    int comNumber_ = 1;
    QString device_;
    int baud_ = DefaultBaud;
    int deviceId_ = 1;
    std::vector<int> deviceIds_{1};
    bool severalIds_ = false;
    QString lastMessage_;
    int lastFault_ = -1;
    int subject_ = 0;
    int timeoutMs_ = LineSession::ResponseTimeoutMs;
};
