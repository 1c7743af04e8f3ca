/*
 * Starts the program at METERHOST_CLI_PATH in a controlled environment and collects what it
 * leaves. runCli waits for the end and returns a CliResult; a test that must deal with the program
 * while it runs calls startCli with a QProcess of its own. Both take their environment from
 * cliEnvironment.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// meterhost-cli as a user without a display runs it: English (LANG=C.UTF-8),
// its settings in a folder of its own, no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM, stdout and stderr pipes (not terminals).
struct CliResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes;
    QString describe() const { return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(exitCode).arg(out, err); }
};

inline QProcessEnvironment cliEnvironment(const QString& configFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL, LC_MESSAGES and LANGUAGE outrank LANG when messages are chosen, so they must go for
    // LANG to count.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    return env;
}

inline void startCli(QProcess& process, const QString& configFolder, const QStringList& arguments)
{
    process.setProcessEnvironment(cliEnvironment(configFolder));
    process.start(QStringLiteral(METERHOST_CLI_PATH), arguments);
}

inline CliResult runCli(const QString& configFolder, const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess process;
    startCli(process, configFolder, arguments);
    CliResult result;
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        // Read before kill(), which would replace the timeout with a crash as the last error. The
        // result keeps finished false and exitCode -1.
        result.err = process.errorString();
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.outBytes = process.readAllStandardOutput();
    result.out = QString::fromUtf8(result.outBytes);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
