#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// meter-sim started for one test; the first line it prints is the device.
class SimProcess {
public:
    ~SimProcess();
    bool start(const QStringList& arguments);
    QString device() const { return device_; }
    // The next line on its stdout, without the line break; empty on time-out.
    QString nextLine(int timeoutMs = 5000);
    // Ends it with the signal and returns its exit code (-1 if it had to be killed).
    int stop(int signal);
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QString device_;
};

// The program side of the line, opened raw like a serial port.
class RawClient {
public:
    explicit RawClient(const QString& device);
    ~RawClient();
    bool isOpen() const { return fd_ >= 0; }
    void write(const QByteArray& bytes);
    QByteArray read(int want, int timeoutMs);
    // True when the other side hung up (end-of-file or EIO on read).
    bool hungUp(int timeoutMs);

private:
    int fd_ = -1;
};
