/*
 * Runs the simulated meter as a child process and reads it through the channel and reply assembly
 * without a window. MeterSim queues the child's output lines in collect(), which its waiting
 * methods call between short waits on the process. HeadlessReader sends a request in read(); the
 * wait methods then run the event loop while the byteReceived handler feeds the assembly and the
 * counters they watch. The last functions measure the test process itself.
 */
#include "faultrig.h"

#include "modbus/requestframe.h"
#include "registers/registermap.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/resource.h>

const RegisterValues FrozenValues{1, 0, 515, 1248, 1500, 253, 187, 950, 123, 1000, 144, 9500, 1460, 1050,
    5000, 0, 600, 0, 0, 0, 10, 125, 50, 10240, 1000, 100, 0, 2, 0, 1, 0, 0, 0, 32768, 3, 49320, 356, 502,
    5385, 7171, 1234, 0};

namespace {

// ms is an upper limit: processEvents() returns as soon as no event is left. The sleep keeps the
// polling loops from taking a whole core.
void spin(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(1);
}

} // namespace

MeterSim::MeterSim(const QStringList& options)
{
    process_.setProgram(QStringLiteral(METER_SIM_PATH));
    process_.setArguments(options);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        collect();
        if (!lines_.isEmpty()) {
            // The first line is the device path. If the start fails or the time runs out, device_
            // stays empty and started() is false.
            device_ = lines_.takeFirst();
            return;
        }
        process_.waitForReadyRead(100);
    }
}

MeterSim::~MeterSim()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

void MeterSim::collect()
{
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        // Only whole lines are decoded; the rest stays in pending_, so a character split between
        // two reads is not damaged.
        const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        if (line.startsWith(QLatin1String("read "))) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // 44 parts are the word read, its number K and 42 values, so register r is parts[2 +
            // r] and the last is parts[43].
            if (parts.size() == 44) {
                RegisterValues values{};
                for (int r = 0; r < 42; ++r)
                    values[std::size_t(r)] = std::uint16_t(parts[2 + r].toUInt());
                reads_.push_back(values);
            }
        }
        lines_.append(line);
    }
}

QStringList MeterSim::takeLines(int ms)
{
    collect();
    if (lines_.isEmpty() && ms > 0) {
        QDeadlineTimer deadline(ms);
        while (lines_.isEmpty() && !deadline.hasExpired()) {
            process_.waitForReadyRead(20);
            collect();
        }
    }
    QStringList out;
    out.swap(lines_);
    return out;
}

QString MeterSim::waitForLine(const QString& prefix, int ms)
{
    QDeadlineTimer deadline(ms);
    do {
        collect();
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            if (lines_[i].startsWith(prefix)) {
                const QString line = lines_[i];
                // Lines in front of the match are dropped with it: a hit at i = 2 removes three.
                // Without a hit the queue keeps its lines.
                lines_.remove(0, i + 1);
                return line;
            }
        }
        process_.waitForReadyRead(20);
    } while (!deadline.hasExpired());
    return {};
}

std::vector<RegisterValues> MeterSim::dumpedReads()
{
    collect();
    return reads_;
}

HeadlessReader::HeadlessReader()
    : settings(configDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    , assembly(state, lamp, table)
    , channel(settings)
{
    buildRegisterMap(state);
    QObject::connect(&channel, &SerialChannel::byteReceived, [this](int value) {
        ++bytesSinceRead;
        ++bytesTotal;
        sinceLastByte.start();
        assembly.onReplyByte(value);
    });
    sinceLastByte.start();
}

HeadlessReader::~HeadlessReader()
{
    // Closed here because sinceLastByte, which the handler uses, is declared after channel and so
    // is destroyed before it.
    channel.closeChannel();
}

bool HeadlessReader::open(const QString& device, int baud)
{
    settings.setValue(QStringLiteral("ports/COM1"), device);
    settings.sync();
    channel.setPortNumber(1);
    channel.setBaudRate(baud);
    if (channel.openChannel() != 1)
        return false;
    lamp.setColour(LampGreen);
    return true;
}

void HeadlessReader::close()
{
    channel.closeChannel();
    lamp.setColour(LampGrey);
}

bool HeadlessReader::read()
{
    buildReadRequest(state, 1);
    assembly.restart();
    state.replyCount = 0;
    state.editing = 0;
    const bool sent = channel.sendBytes(state.RequestFrame) == 1;
    // From here on the state is cleared whether or not the sending worked; the result is only
    // returned.
    state.replyReady = 0;
    state.replyCount = 0;
    lamp.setColour(LampRed);
    bytesSinceRead = 0;
    return sent;
}

bool HeadlessReader::waitForCompletion(std::uint64_t completedBefore, int ms)
{
    // Take completedBefore after read(), since read() can itself count a failed reply that was
    // still held. From 4, the wait succeeds at 5.
    QDeadlineTimer deadline(ms);
    while (completed() <= completedBefore && !deadline.hasExpired())
        spin(5);
    return completed() > completedBefore;
}

bool HeadlessReader::waitForBytes(qint64 count, int ms)
{
    QDeadlineTimer deadline(ms);
    while (bytesSinceRead < count && !deadline.hasExpired())
        spin(5);
    return bytesSinceRead >= count;
}

void HeadlessReader::waitQuiet(int quietMs, int maxMs)
{
    QDeadlineTimer deadline(maxMs);
    sinceLastByte.start();
    while (sinceLastByte.elapsed() < quietMs && !deadline.hasExpired())
        spin(5);
}

RegisterValues HeadlessReader::shownValues() const
{
    RegisterValues values{};
    // stoul() reads base 10, so the leading zeros of 01248 do not change the value; rows the table
    // lacks stay 0.
    for (int r = 0; r < 42 && r < table.rowCount(); ++r)
        values[std::size_t(r)] = std::uint16_t(std::stoul(table.getCellText(r, 0)));
    return values;
}

bool HeadlessReader::showsTableOf(const RegisterValues& values) const
{
    if (table.rowCount() != 42)
        return false;
    for (int r = 0; r < 42; ++r) {
        // For 1248 in row 3 the expected texts are 01248, 0x04 0xE0 and 0x0003.
        const unsigned v = values[std::size_t(r)];
        char col0[16], col2[16], col3[16];
        std::snprintf(col0, sizeof col0, "%05u", v);
        std::snprintf(col2, sizeof col2, "0x%02X 0x%02X", v >> 8, v & 0xFF);
        std::snprintf(col3, sizeof col3, "0x%04X", unsigned(r));
        if (table.getCellText(r, 0) != col0 || table.getCellText(r, 2) != col2 || table.getCellText(r, 3) != col3)
            return false;
    }
    return true;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int openDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    // Skips . and .. by their dot. With 0, 1 and 2 open the loop counts 4, the descriptor of this
    // directory included, and 3 is returned.
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count - 1; // the directory being read
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Both parts in ms: 2 s and 500000000 ns give 2000 + 500 = 2500.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
