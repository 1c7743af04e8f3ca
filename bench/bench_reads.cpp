// The program's read path without its window, measured: the channel, reply
// assembly and rendering, into an in-memory table or into the real list view.
//
//   bench_reads roundtrip DEVICE COUNT [--view]   COUNT reads back to back;
//       prints "reads=N failed=N" and each read's time in microseconds
//   bench_reads line DEVICE SECONDS [--view]      reads back to back for SECONDS;
//       prints "seconds=S reads=N rendered=N bad=N lost=N bytes=N"
//   bench_reads render - COUNT [--view]          no line: COUNT renderings that
//       alternate between two replies differing in every register, each followed
//       by the event loop's paint; prints "reads=N failed=0" and each time
//
// A read is timed from building the request to the end of the event in which
// its 89th byte was rendered; into the list view, to the end of the paint that
// follows (when the rendering changed a text). "paints=N" counts those paints.

#include "app/appstate.h"
#include "console/registerlist.h"
#include "modbus/replyassembly.h"
#include "modbus/requestframe.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "registers/renderregisters.h"
#include "serial/serialchannel.h"
#include "serial/statuslamp.h"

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
        assembly_ = std::make_unique<ReplyAssembly>(state_, lamp_, *table_);
        settings_.setValue(QStringLiteral("ports/COM1"), device);
        channel_.setPortNumber(1);
        channel_.setBaudRate(115200);
        QObject::connect(&channel_, &SerialChannel::byteReceived, [this](int value) {
            ++bytes;
            assembly_->onReplyByte(value);
            if (waiting_ && completed() != completedBefore_)
                waiting_->quit();
        });
    }

    bool open() { return channel_.openChannel() == 1; }
    void setBaud(int baud) { channel_.setBaudRate(baud); }

    // One read, as the window's read action does it; waits for the reply to
    // complete or for the response timeout. True when a table was rendered.
    bool readOnce(int timeoutMs)
    {
        completedBefore_ = completed();
        const std::uint64_t renderedBefore = assembly_->renderedReplies;
        buildReadRequest(state_, 1);
        assembly_->restart();
        state_.replyCount = 0;
        state_.editing = 0;
        channel_.sendBytes(state_.RequestFrame);
        state_.replyReady = 0;
        state_.replyCount = 0;
        lamp_.setColour(LampRed);

        if (completed() == completedBefore_) {
            QEventLoop loop;
            QTimer timeout;
            timeout.setSingleShot(true);
            QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
            timeout.start(timeoutMs);
            waiting_ = &loop;
            loop.exec();
            waiting_ = nullptr;
        }
        if (completed() == completedBefore_)
            ++lost;
        // The list repaints from posted events once the rendering returned.
        if (view_) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        return assembly_->renderedReplies != renderedBefore;
    }

    std::uint64_t completed() const { return assembly_->renderedReplies + assembly_->badReplies; }
    std::uint64_t rendered() const { return assembly_->renderedReplies; }
    std::uint64_t bad() const { return assembly_->badReplies; }

    std::uint64_t bytes = 0;
    std::uint64_t lost = 0;
    PaintCounter paintCounter;

private:
    QTemporaryDir dir_;
    QSettings settings_;
    AppState state_;
    PlainLamp lamp_;
    MemoryTable memory_;
    std::unique_ptr<QWidget> view_;
    RegisterTable* table_ = nullptr;
    std::unique_ptr<ReplyAssembly> assembly_;
    SerialChannel channel_;
    QEventLoop* waiting_ = nullptr;
    std::uint64_t completedBefore_ = 0;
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
