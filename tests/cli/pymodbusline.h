#pragma once

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// A meter made of pymodbus alone on one end of a socat pair of
// pseudo-terminals; the program under test opens the other end.
class PymodbusLine {
public:
    ~PymodbusLine()
    {
        for (QProcess* p : {&server_, &socat_}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished();
        }
    }

    // Starts socat, then script (one of tests/cli/pymodbus_*.py) with the
    // meter's end of the line first and arguments after it. Empty when all
    // is well, else what went wrong.
    QString start(const QString& script, const QStringList& arguments)
    {
        if (!folder_.isValid())
            return QStringLiteral("no temporary folder");
        const QString meterSide = folder_.filePath("meter");
        host_ = folder_.filePath("host");
        socat_.start(QStringLiteral("socat"), {"pty,raw,echo=0,link=" + meterSide, "pty,raw,echo=0,link=" + host_});
        if (!socat_.waitForStarted())
            return QStringLiteral("socat missing: scripts/deps.sh installs it");
        if (!waitForFile(meterSide) || !waitForFile(host_))
            return QStringLiteral("socat made no pseudo-terminals");
        server_.start(QStringLiteral("/usr/bin/python3"), QStringList{script, meterSide} + arguments);
        if (!server_.waitForStarted())
            return QStringLiteral("python3 did not start");
        QDeadlineTimer ready(15000);
        while (!server_.canReadLine() && !ready.hasExpired() && server_.state() == QProcess::Running)
            server_.waitForReadyRead(200);
        if (!server_.canReadLine() || server_.readLine().trimmed() != "ready")
            return "pymodbus did not start (scripts/deps.sh installs python3-pymodbus and python3-serial-asyncio): "
                   + QString::fromUtf8(server_.readAllStandardError());
        return {};
    }

    // The program's end of the line.
    QString hostSide() const { return host_; }

private:
    static bool waitForFile(const QString& path)
    {
        QDeadlineTimer deadline(5000);
        while (!QFileInfo::exists(path)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    QTemporaryDir folder_;
    QString host_;
    QProcess socat_;
    QProcess server_;
};
