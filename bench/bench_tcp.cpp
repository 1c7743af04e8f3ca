// Reads per second at the shortest refresh period on a network line: the
// session on the gateway link as the command line's log --period 0 runs it
// (ticks every millisecond, and back to back: a read as soon as an answer ends).
//   bench_tcp tcp://HOST:PORT|rtu+tcp://HOST:PORT SECONDS
// prints "seconds=S reads=N discarded=N overdue=N stale=N".
#include "app/appstate.h"
#include "link/portaddress.h"
#include "link/tcplink.h"
#include "registers/registermap.h"
#include "session/linesession.h"
#include "session/periodtimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ADDRESS SECONDS\n", argv[0]);
        return 2;
    }
    const PortAddress address = PortAddress::parse(QString::fromLocal8Bit(argv[1]));
    if (!address.isNetwork())
        return 2;
    AppState state;
    buildRegisterMap(state);
    TcpLink link(address.kind == PortAddress::Kind::ModbusTcp ? TcpLink::Framing::Mbap : TcpLink::Framing::Rtu,
                 address.host, address.port);
    LineSession session(link, state);
    if (!session.open()) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(link.lastOpenError()));
        return 1;
    }
    long reads = 0, discarded = 0, overdue = 0;
    QObject::connect(&session, &LineSession::reading, [&] { ++reads; });
    QObject::connect(&session, &LineSession::replyDiscarded, [&] { ++discarded; });
    QObject::connect(&session, &LineSession::answerOverdue, [&] { ++overdue; });

    PeriodTimer timer;
    session.setTickingCheck([&timer] { return timer.period() > 0; });
    session.setBackToBack(true);
    QObject::connect(&timer, &PeriodTimer::tick, &session, &LineSession::tick);
    // Warm-up, as the reference gets.
    long warm = 0;
    while (warm < 10) {
        session.read();
        const long before = reads;
        while (reads == before && overdue == 0)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        ++warm;
    }
    reads = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(int(std::atof(argv[2]) * 1000), &app, [&] {
        timer.setPeriod(0);
        app.quit();
    });
    timer.setPeriod(1);
    session.tick();
    app.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("seconds=%.3f reads=%ld discarded=%ld overdue=%ld stale=%lld\n", seconds, reads, discarded, overdue,
                static_cast<long long>(link.staleAnswers()));
    return discarded || overdue ? 1 : 0;
}
