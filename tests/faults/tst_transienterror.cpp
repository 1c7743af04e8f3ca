// A hiccup of the port is not an unplugged adapter. read() of the serial
// device is interposed in this process (the executable exports its own read,
// which the dynamic linker takes before the C library's, as with LD_PRELOAD):
// every Nth read of the device fails with EAGAIN, which QSerialPort reports as
// a resource error. Reading must go on through them; a real unplug after them
// must still be reported as a loss.

#include "faultrig.h"
#include "windowrig.h"

#include "console/lampwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> failEvery{0};
std::atomic<dev_t> failDevice{0};
std::atomic<long> deviceReads{0};
std::atomic<long> failedReads{0};

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction realRead()
{
    static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    return real;
}

bool isFailDevice(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == failDevice.load();
}

void failReadsOf(const QString& device, int every)
{
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(device).constData(), &st) == 0);
    failDevice = st.st_rdev;
    deviceReads = 0;
    failedReads = 0;
    failEvery = every;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    const int every = failEvery.load();
    if (every > 0 && isFailDevice(fd) && ++deviceReads % every == 0) {
        ++failedReads;
        errno = EAGAIN;
        return -1;
    }
    return realRead()(fd, buffer, size);
}

class TransientError : public QObject {
    Q_OBJECT
private slots:
    void eagainIsNoLoss();
};

void TransientError::eagainIsNoLoss()
{
    // The line closes for real 6 s after the first request.
    MeterSim sim({"--frozen", "--baud", "115200", "--close-after-input-ms", "6000"});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    QSignalSpy lost(w->端口1, &SerialChannel::deviceLost);
    failReadsOf(sim.device(), 25);

    QVERIFY(rig.connectMeter());
    rig.startAutoRead(QStringLiteral("0.01"));
    QTest::qWait(4000);
    const long failed = failedReads.load();
    const std::uint64_t renderedAt4s = w->assembly().renderedReplies;
    const bool openAt4s = w->端口1->isOpen();
    const int lostAt4s = int(lost.count());
    QTest::qWait(500);
    const std::uint64_t renderedAfter = w->assembly().renderedReplies - renderedAt4s;

    // Now the real unplug.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    failEvery = 0;
    qInfo("reading every 10 ms at 115200 baud for 4 s: %ld reads of the device, %ld failed with EAGAIN; %llu tables, "
          "%llu in the half second after; channel %s, %d losses reported; the real unplug then: %d loss, lamp tooltip \"%s\"",
        deviceReads.load(), failed, static_cast<unsigned long long>(renderedAt4s),
        static_cast<unsigned long long>(renderedAfter), openAt4s ? "open" : "closed", lostAt4s, int(lost.count()),
        qPrintable(w->外形框1->toolTip()));

    QVERIFY2(failed >= 10, "no EAGAIN was injected");
    QVERIFY(openAt4s);
    QCOMPARE(lostAt4s, 0);
    QVERIFY(renderedAt4s >= 50);
    QVERIFY(renderedAfter >= 5);
    QVERIFY(!w->端口1->isOpen());
    QCOMPARE(w->外形框1->colour(), LampRed);
    QVERIFY(w->外形框1->toolTip().contains(QStringLiteral("连接丢失")));
    w->自动读取选择框->click();
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    TransientError test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_transienterror.moc"
