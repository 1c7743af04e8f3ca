/*
 * Blocks the caller while a RestoreRun works through its steps, passing its signals on to
 * callbacks, and turns the results into text and an exit code. The functions here keep no state:
 * the RestoreRun holds the outcomes, and they are looked up by step index. An outcome is worth
 * reading once run() has reported that step or has returned.
 */
#include "cli/writerun.h"

#include "cli/exitcodes.h"
#include "monitor/framedescription.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CliWrite", text);
}

} // namespace

namespace WriteRun {

void run(LineSession& session, RestoreRun& run, const std::function<void(int index)>& stepDone,
         const std::function<void(const MeterReading& reading)>& reading)
{
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(&run, &RestoreRun::stepFinished, &loop, [&](int index) {
        if (stepDone)
            stepDone(index);
    });
    const QMetaObject::Connection finished = QObject::connect(&run, &RestoreRun::finished, &loop, &QEventLoop::quit);
        QMetaObject::Connection tables;
    if (reading)
        tables = QObject::connect(&session, &LineSession::reading, &loop, reading);
    run.start();
    // A run that already ended inside start() emitted finished before the loop ran. quit() has no
    // effect then, and exec() would wait forever.
    if (run.running())
        loop.exec();
    QObject::disconnect(done);
    QObject::disconnect(finished);
    QObject::disconnect(tables);
}

QString exceptionText(int code)
{
    const QString name = FrameDescription::exceptionName(code);
    // At least two upper-case hex digits: 2 becomes 02 and 11 becomes 0B.
    const QString hex = QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    return name.isEmpty() ? hex : tr("%1，%2").arg(hex, name);
}

QString outcomeText(const RestoreRun& run, int index)
{
    const RestoreRun::Step& step = run.steps()[std::size_t(index)];
    // Can differ from step.value, which is how the Verified case notices a value cut to the write
    // limit.
    const int written = run.written(index);
    switch (run.outcome(index)) {
    case RestoreRun::Outcome::NotTried:
        return tr("未尝试");
    case RestoreRun::Outcome::Verified:
        if (written != step.value)
            return tr("已写入并核对：%1（按写入上限截取）").arg(written);
        return tr("已写入并核对：%1").arg(written);
    case RestoreRun::Outcome::NotConnected:
        return tr("失败：端口已关闭");
    case RestoreRun::Outcome::NoAnswer:
        return tr("失败：%1 未写入，仪表无应答").arg(written);
    case RestoreRun::Outcome::Exception:
        // What detail() holds depends on the outcome: the exception code here, the value read back
        // under ReadBackDiffers.
        return tr("失败：%1 未写入，仪表拒绝（异常码 %2）").arg(written).arg(exceptionText(run.detail(index)));
    case RestoreRun::Outcome::WrongAnswer:
        return tr("失败：%1 未写入，应答无效").arg(written);
    case RestoreRun::Outcome::NoReadBack:
        return tr("失败：已写入 %1，读回时仪表无应答").arg(written);
    case RestoreRun::Outcome::ReadBackDiffers:
        return tr("失败：写入 %1，读回 %2").arg(written).arg(run.detail(index));
    }
    return {};
}

int exitCode(const RestoreRun& run)
{
    // The loop below passes over untried steps, so a run with nothing but those would come out as
    // Success without this check.
    if (run.startFailed())
        return ExitCode::NoAnswer;
    // The first failed step decides: Verified, Exception, NoAnswer gives Refused.
    for (int i = 0; i < int(run.steps().size()); ++i) {
        switch (run.outcome(i)) {
        case RestoreRun::Outcome::Verified:
        case RestoreRun::Outcome::NotTried:
            continue;
        case RestoreRun::Outcome::Exception:
        case RestoreRun::Outcome::ReadBackDiffers:
            return ExitCode::Refused;
        case RestoreRun::Outcome::NotConnected:
        case RestoreRun::Outcome::NoAnswer:
        case RestoreRun::Outcome::WrongAnswer:
        case RestoreRun::Outcome::NoReadBack:
            return ExitCode::NoAnswer;
        }
    }
    return ExitCode::Success;
}

} // namespace WriteRun
