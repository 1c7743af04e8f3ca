// The program's read path without its window, measured: the line session on
// the serial channel, and the rendering, into an in-memory table or into the
// real list view, as the window draws a reading.
//
//   bench_reads roundtrip DEVICE COUNT [--view]   COUNT reads back to back;
//       prints "reads=N failed=N" and each read's time in microseconds
//   bench_reads line DEVICE SECONDS [--view]      reads back to back for SECONDS;
//       prints "seconds=S reads=N rendered=N bad=N lost=N bytes=N"
//   bench_reads render - COUNT [--view]          no line: COUNT renderings that
//       alternate between two replies differing in every register, each followed
//       by the event loop's paint; prints "reads=N failed=0" and each time
//
// A read is timed from the session's read() (which builds the request and
// sends it after the line's silence) to the end of the event in which its
// table was rendered; into the list view, to the end of the paint that
// follows (when the rendering changed a text). "paints=N" counts those paints.

#include "app/appstate.h"
#include "console/registerlist.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "registers/renderregisters.h"
#include "serial/serialchannel.h"
#include "session/linesession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class PaintCounter : public QObject {
public:
    std::uint64_t paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class Reader {
public:
    Reader(const QString& device, bool view)
        : settings_(dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , channel_(settings_)
    {
        buildRegisterMap(state_);
        if (view) {
            auto* list = new RegisterList;
            list->resize(760, 600);
            list->show();
            list->viewport()->installEventFilter(&paintCounter);
            view_.reset(list);
            table_ = list;
        } else {
            table_ = &memory_;
        }
        settings_.setValue(QStringLiteral("ports/COM1"), device);
        channel_.setPortNumber(1);
        channel_.setBaudRate(115200);
        session_ = std::make_unique<LineSession>(channel_, state_);

        QObject::connect(session_.get(), &LineSession::bytesReceived,
            [this](const QByteArray& bytes, qint64) { this->bytes += std::uint64_t(bytes.size()); });
        QObject::connect(session_.get(), &LineSession::reading, [this] { ++rendered_; });
        // As the window draws it: once the next request (if any) is on the line.
        QObject::connect(session_.get(), &LineSession::readingReady, [this] {
            renderRegisters(session_->assembly().replyItems, state_, *table_);
            finish();
        });
        QObject::connect(session_.get(), &LineSession::replyDiscarded, [this] {
            ++bad_;
            finish();
        });
        // Nothing came within the session's response timeout: a lost reply.
        QObject::connect(session_.get(), &LineSession::answerOverdue, [this] { finish(); });
    }

    bool open() { return session_->open(); }

    // One read; waits for its table to be drawn, for the reply to be
    // discarded or for the session to give up on it. True when a table was
    // rendered.
    bool readOnce(int timeoutMs)
    {
        session_->read();
        // Nothing of this read's answer can come before the event loop runs; a
        // fault still held from the read before is reported within read().
        const std::uint64_t renderedBefore = rendered_;
        const std::uint64_t completedBefore = completed();
        ended_ = false;
        if (!ended_) {
            // Only if the session never ends the read (it has its own timeout).
            QEventLoop loop;
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
            giveUp.start(2 * timeoutMs);
            waiting_ = &loop;
            loop.exec();
            waiting_ = nullptr;
        }
        if (completed() == completedBefore)
            ++lost;
        // The list repaints from posted events once the rendering returned.
        if (view_) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        return rendered_ != renderedBefore;
    }

    std::uint64_t completed() const { return rendered_ + bad_; }
    std::uint64_t rendered() const { return rendered_; }
    std::uint64_t bad() const { return bad_; }

    std::uint64_t bytes = 0;
    std::uint64_t lost = 0;
    PaintCounter paintCounter;

private:
    void finish()
    {
        ended_ = true;
        if (waiting_)
            waiting_->quit();
    }

    QTemporaryDir dir_;
    QSettings settings_;
    AppState state_;
    MemoryTable memory_;
    std::unique_ptr<QWidget> view_;
    RegisterTable* table_ = nullptr;
    SerialChannel channel_;
    std::unique_ptr<LineSession> session_;
    QEventLoop* waiting_ = nullptr;
    bool ended_ = false;
    std::uint64_t rendered_ = 0;
    std::uint64_t bad_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s roundtrip|line|render DEVICE COUNT|SECONDS [--view]\n", argv[0]);
        return 2;
    }
    const bool view = argc > 4 && std::strcmp(argv[4], "--view") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (view)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    const int n = std::atoi(argv[3]);
    if (std::strcmp(argv[1], "render") == 0) {
        AppState state;
        buildRegisterMap(state);
        MemoryTable memory;
        std::unique_ptr<RegisterList> list;
        RegisterTable* table = &memory;
        if (view) {
            list = std::make_unique<RegisterList>();
            list->resize(760, 600);
            list->show();
            table = list.get();
        }
        // Two replies whose 42 registers all differ; register 2 keeps its
        // decimals so that every row shows a value.
        std::vector<std::string> replies[2];
        for (int k = 0; k < 2; ++k) {
            replies[k] = {"1", "3", "84"};
            for (int r = 0; r < 42; ++r) {
                const int v = r == 2 ? 0x0203 : 1000 + 37 * r + 500 * k;
                replies[k].push_back(std::to_string(v >> 8));
                replies[k].push_back(std::to_string(v & 0xFF));
            }
            replies[k].push_back("0");
            replies[k].push_back("0");
        }
        std::vector<double> times;
        QElapsedTimer clock;
        for (int i = -10; i < n; ++i) {
            clock.start();
            renderRegisters(replies[(i + 10) % 2], state, *table);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (i >= 0)
                times.push_back(double(clock.nsecsElapsed()) / 1000.0);
        }
        std::printf("reads=%d failed=0", n);
        for (double t : times)
            std::printf(" %.1f", t);
        std::printf("\n");
        return 0;
    }

    Reader reader(QString::fromLocal8Bit(argv[2]), view);
    if (!reader.open()) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "roundtrip") == 0) {
        // A few reads first, so that the first timed one is not the first ever.
        for (int i = 0; i < 10; ++i)
            reader.readOnce(1000);
        reader.paintCounter.paints = 0;
        std::vector<double> times;
        int failed = 0;
        QElapsedTimer clock;
        for (int i = 0; i < n; ++i) {
            clock.start();
            if (!reader.readOnce(1000))
                ++failed;
            times.push_back(double(clock.nsecsElapsed()) / 1000.0);
        }
        std::printf("reads=%d failed=%d paints=%llu", n, failed,
            static_cast<unsigned long long>(reader.paintCounter.paints));
        for (double t : times)
            std::printf(" %.1f", t);
        std::printf("\n");
        return failed == 0 ? 0 : 1;
    }

    if (std::strcmp(argv[1], "line") == 0) {
        QElapsedTimer clock;
        clock.start();
        std::uint64_t reads = 0;
        while (clock.elapsed() < qint64(n) * 1000) {
            reader.readOnce(1000);
            ++reads;
        }
        std::printf("seconds=%.3f reads=%llu rendered=%llu bad=%llu lost=%llu bytes=%llu\n", clock.elapsed() / 1000.0,
            static_cast<unsigned long long>(reads), static_cast<unsigned long long>(reader.rendered()),
            static_cast<unsigned long long>(reader.bad()), static_cast<unsigned long long>(reader.lost),
            static_cast<unsigned long long>(reader.bytes));
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
