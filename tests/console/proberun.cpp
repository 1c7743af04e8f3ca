/*
 * Runs a built program in a scratch folder, with a settings file and a plugin handed to it through
 * the environment, and turns what that plugin wrote into key and value pairs. All of it happens in
 * the constructor: a step that fails sets failure and returns, so report is filled only after a
 * normal exit with code 0. The free functions look at a binary without running it, through
 * readelf.
 */
#include "proberun.h"

#include <QDir>
#include <QFile>
#include <QProcess>

ProbeRun::ProbeRun(const QString& builtProgram, bool alone, const Click& click)
{
    QString program = builtProgram;
    if (alone) {
        program = work.filePath(QStringLiteral("bin/meterhost"));
        if (!QDir(work.path()).mkdir(QStringLiteral("bin")) || !QFile::copy(builtProgram, program)) {
            failure = QStringLiteral("could not copy the program to ") + program;
            return;
        }
    }
    QDir(work.path()).mkdir(QStringLiteral("config"));
    QFile conf(work.filePath(QStringLiteral("config/QRVL_PM4.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("[ports]\nCOM1=/dev/null\n") < 0) {
        failure = QStringLiteral("could not write ") + conf.fileName();
        return;
    }
    // Closing flushes QFile's buffer, so the text is in the file before the program starts and
    // reads it.
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(BUTTONPROBE_PLUGIN_DIR));
    // Qt loads the generic plugins named here as the application starts.
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("buttonprobe"));
    env.insert(QStringLiteral("BUTTONPROBE_BUTTON"), click.button);
    env.insert(QStringLiteral("BUTTONPROBE_WINDOW"), click.window);
    env.insert(QStringLiteral("BUTTONPROBE_MODULE"), click.module);
    env.insert(QStringLiteral("BUTTONPROBE_OUT"), work.filePath(QStringLiteral("probe.out")));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, {});
    // False also when the program never started. QProcess kills a child still running when run
    // goes out of scope.
    if (!run.waitForFinished(60000)) {
        failure = QStringLiteral("the program did not close");
        return;
    }
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        failure = QStringLiteral("the program ended with %1: ").arg(run.exitCode()) + run.readAllStandardError();
        return;
    }
    QFile out(work.filePath(QStringLiteral("probe.out")));
    if (!out.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("no report from the probe: ") + run.readAllStandardError();
        return;
    }
    // Only the first = divides a line: a=b=c gives key a and value b=c. Of a repeated key the last
    // value stays.
    for (const QString& line : QString::fromUtf8(out.readAll()).split(u'\n', Qt::SkipEmptyParts))
        report.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
}

QStringList neededLibraries(const QString& file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {};
    QStringList needed;
    // A line ending in [libm.so.6] yields libm.so.6: the text after the bracket, less its last
    // character.
    for (const QByteArray& line : readelf.readAllStandardOutput().split('\n'))
        if (line.contains("(NEEDED)"))
            needed << QString::fromUtf8(line.mid(line.indexOf('[') + 1).chopped(1));
    return needed;
}

bool needsLibrary(const QStringList& needed, const QString& library)
{
    for (const QString& l : needed)
        if (l.startsWith(library))
            return true;
    return false;
}
