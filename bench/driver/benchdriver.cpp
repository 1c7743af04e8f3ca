// Drives the shipped program from inside for the benchmarks, as a Qt generic
// plugin: QT_PLUGIN_PATH=<dir with generic/> QT_QPA_GENERIC_PLUGINS=meterbench.
// The program itself is unchanged; the plugin finds its window, clicks it the
// way an operator does and counts what the window announces.
//
// METER_BENCH="baud=115200 period=0.001 seconds=20 warmup=2 out=FILE" selects
// the baud rate chosen in its list, the refresh period typed into the seconds
// box, how long to measure after a warm-up, and where to write one line of
// results (log=1 also ticks the measurement log):
//   shown_ns=T cpu_s=S wall_s=S hwm_kb=N requests=N rendered=N discarded=N
//   lost=N ui_cpu_s=S ui_wakes=N reader_cpu_s=S reader_wakes=N drawn=N per_second=a,b,...
// (the user-interface and reader threads' CPU and the times each went to
// sleep and was woken, over the measured seconds; drawn: the register list's
// drawings, -1 in a program that draws it with every table).
// then closes the window, so the program exits as after a click on close.
// Without period the window is only shown and closed again (start-up figure),
// after idle=S seconds if given.

// trend=24小时 also opens the trend window on that span before connecting,
// monitor=1 the traffic monitor; period=0 connects and reads nothing.
// prefill=N first puts N readings of device 1 into the trend's history, 9 ms
// apart and ending now (the history full without hours of reading), through
// the trend's own entry for each table; it adds "prefilled_ns=T rss_kb=N"
// (when it was done, VmRSS then).
// turnaround=1 also follows the window's bytesReceived and requestSent line
// times (where the window has them) and adds, as medians over the cycles,
//   answer_us=N reply_us=N turnaround_us=N turnaround_p90_us=N cycles=N
// from a request to the first byte of its answer, from that byte to the last
// before the next request, and from that last byte to the next request. Off
// by default: it adds a call for every byte received.

#include "../processstats.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMap>
#include <QMetaMethod>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// What a thread of this process used: CPU in nanoseconds (schedstat) and the
// times it gave up the processor of its own accord, each followed by a wake-up.
struct ThreadUse {
    long long cpuNs = 0;
    long long wakes = 0;
};

// The thread of this process whose name is `name`; the first thread for "".
ThreadUse threadUse(const QString& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    for (const QString& id : ids) {
        const auto read = [&](const char* file) {
            QFile f(tasks.filePath(id + QLatin1Char('/') + QLatin1String(file)));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        if (!name.isEmpty() && QString::fromUtf8(read("comm").trimmed()) != name)
            continue;
        ThreadUse use;
        use.cpuNs = read("schedstat").split(' ').value(0).toLongLong();
        for (const QByteArray& line : read("status").split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                use.wakes = line.mid(24).trimmed().toLongLong();
        return use;
    }
    return {};
}

class Driver : public QObject {
    Q_OBJECT
public:
    Driver()
    {
        for (const QByteArray& item : qgetenv("METER_BENCH").split(' ')) {
            const qsizetype eq = item.indexOf('=');
            if (eq > 0)
                options_.insert(QString::fromUtf8(item.left(eq)), QString::fromUtf8(item.mid(eq + 1)));
        }
        find_.setInterval(1);
        connect(&find_, &QTimer::timeout, this, &Driver::findWindow);
        find_.start();
    }

public slots:
    void onRendered()
    {
        if (!measuring_)
            return;
        ++rendered_;
        // Counted into its second from the clock: a timer of the driver's own
        // would wake the program once a second more than it wakes by itself.
        const qsizetype second = qsizetype(wall_.elapsed() / 1000);
        if (second < perSecond_.size())
            ++perSecond_[second];
    }
    void onDiscarded()
    {
        if (measuring_)
            ++discarded_;
    }
    void onSent()
    {
        if (measuring_)
            ++requests_;
    }
    void onLost() { ++lost_; }
    void onDrawn()
    {
        if (measuring_)
            ++drawn_;
    }
    void onBytes(const QByteArray&, qint64 lineTimeUs)
    {
        if (firstByteUs_ < 0)
            firstByteUs_ = lineTimeUs;
        lastByteUs_ = lineTimeUs;
    }
    void onSentAt(const QByteArray&, qint64 lineTimeUs)
    {
        if (measuring_ && sentUs_ >= 0 && firstByteUs_ >= 0) {
            answerUs_.push_back(firstByteUs_ - sentUs_);
            replyUs_.push_back(lastByteUs_ - firstByteUs_);
            turnaroundUs_.push_back(lineTimeUs - lastByteUs_);
        }
        sentUs_ = lineTimeUs;
        firstByteUs_ = -1;
        lastByteUs_ = -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && measuring_ && watched != window_ && countPaints_) {
            auto* paint = static_cast<QPaintEvent*>(event);
            QString key = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                key += QLatin1Char('(') + watched->objectName() + QLatin1Char(')');
            long long pixels = 0;
            for (const QRect& r : paint->region())
                pixels += (long long)r.width() * r.height();
            Painted& p = painted_[key];
            ++p.count;
            p.pixels += pixels;
            if (watched->parent() && watched->parent()->objectName().isEmpty() == false)
                p.parent = watched->parent()->objectName();
        }
        if (event->type() == QEvent::Paint && shownNs_ == 0) {
            shownNs_ = monotonicNs();
            QTimer::singleShot(0, this, &Driver::start);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void findWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("MainWindow")) {
                find_.stop();
                window_ = top;
                top->installEventFilter(this);
                return;
            }
        }
    }

    // Connects by name, so that an extra argument of a signal does not matter.
    void listen(QObject* sender, const char* signal, const char* slot)
    {
        const QMetaObject* meta = sender->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.name() == signal) {
                const int s = metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot).constData());
                connect(sender, m, this, metaObject()->method(s));
                return;
            }
        }
        qWarning("meterbench: no signal %s", signal);
    }

    void start()
    {
        if (!window_)
            return;
        if (!options_.contains(QStringLiteral("period"))) {
            // idle=S: the window stays up S seconds first (memory after start).
            QTimer::singleShot(int(options_.value(QStringLiteral("idle")).toDouble() * 1000), this, &Driver::finish);
            return;
        }
        if (options_.value(QStringLiteral("paints")) == QLatin1String("1")) {
            countPaints_ = true;
            qApp->installEventFilter(this);
        }
        if (options_.contains(QStringLiteral("lines")))
            prefillLines(options_.value(QStringLiteral("lines")).toLongLong());
        if (options_.contains(QStringLiteral("prefill")))
            prefill(options_.value(QStringLiteral("prefill")).toLongLong());
        listen(window_, "tableRendered", "onRendered()");
        listen(window_, "replyDiscarded", "onDiscarded()");
        listen(window_, "requestSent", "onSent()");
        if (options_.value(QStringLiteral("turnaround")) == QLatin1String("1")) {
            listen(window_, "bytesReceived", "onBytes(QByteArray,qint64)");
            listen(window_, "requestSent", "onSentAt(QByteArray,qint64)");
        }
        if (QObject* channel = window_->findChild<QObject*>(QStringLiteral("端口1")))
            listen(channel, "deviceLost", "onLost()");
        for (QObject* child : window_->children()) {
            if (child->inherits("DrawPacer")) {
                drawn_ = 0;
                listen(child, "drawn", "onDrawn()");
            }
        }
        if (options_.contains(QStringLiteral("baud"))) {
            auto* bauds = window_->findChild<QComboBox*>(QStringLiteral("波特率"));
            bauds->setCurrentIndex(bauds->findText(options_.value(QStringLiteral("baud"))));
        }
        if (options_.value(QStringLiteral("log")) == QLatin1String("1"))
            window_->findChild<QCheckBox*>(QStringLiteral("记录数据"))->click();
        // trend=SPAN opens the trend window and clicks the span button of that name ("24小时").
        if (options_.contains(QStringLiteral("trend")))
            openTrend(options_.value(QStringLiteral("trend")));
        // monitor=1 opens the traffic monitor.
        if (options_.value(QStringLiteral("monitor")) == QLatin1String("1")) {
            if (auto* button = window_->findChild<QAbstractButton*>(QStringLiteral("monitorButton")))
                button->click();
            else
                qWarning("meterbench: no button monitorButton");
        }
        window_->findChild<QAbstractButton*>(QStringLiteral("联机按钮"))->click();
        window_->findChild<QLineEdit*>(QStringLiteral("隔几秒"))->setText(options_.value(QStringLiteral("period")));
        window_->findChild<QCheckBox*>(QStringLiteral("自动读取选择框"))->click();
        const int warmupMs = int(options_.value(QStringLiteral("warmup"), QStringLiteral("2")).toDouble() * 1000);
        QTimer::singleShot(warmupMs, this, [this] {
            measuring_ = true;
            perSecond_.fill(0, seconds());
            cpuAtStart_ = cpuSeconds();
            uiAtStart_ = threadUse(QString());
            readerAtStart_ = threadUse(QStringLiteral("serial reader"));
            wall_.start();
            second_.setSingleShot(true);
            second_.setTimerType(Qt::PreciseTimer);
            connect(&second_, &QTimer::timeout, this, &Driver::finish);
            second_.start(seconds() * 1000);
        });
    }

    void prefill(qint64 count)
    {
        QObject* trend = nullptr;
        for (QObject* child : window_->findChildren<QObject*>())
            if (child->inherits("TrendControls"))
                trend = child;
        if (!trend) {
            qWarning("meterbench: no TrendControls");
            return;
        }
        // A read reply of device 1: voltage, current, power and temperature
        // (registers 3, 4, 6, 5) move with n; two decimals each (register 2).
        QByteArray frame(89, '\0');
        frame[0] = 1;
        frame[1] = 3;
        frame[2] = 84;
        const auto setRegister = [&frame](int r, int value) {
            frame[3 + 2 * r] = char(value >> 8);
            frame[4 + 2 * r] = char(value & 0xFF);
        };
        setRegister(2, 0x0202);
        const qint64 nowUs = monotonicNs() / 1000;
        for (qint64 n = 0; n < count; ++n) {
            setRegister(3, 1200 + int(n % 500));
            setRegister(4, 300 + int(n % 97));
            setRegister(5, 250 + int(n % 31));
            setRegister(6, 3600 + int(n % 1013));
            QMetaObject::invokeMethod(trend, "onTableRendered", Qt::DirectConnection, Q_ARG(int, 1),
                                      Q_ARG(QByteArray, frame), Q_ARG(qint64, nowUs - (count - n) * 9000));
        }
        prefilledNs_ = monotonicNs();
        prefilledRssKb_ = statusKb("VmRSS:");
    }

    void prefillLines(qint64 count)
    {
        // A read of device 1 (function 3, registers 0-41) and its answer, as
        // the meter at 9600 baud sends them: the answer's last byte about
        // 100 ms after the request.
        const QByteArray request = QByteArray::fromHex("01030000002ac415");
        QByteArray reply(89, '\0');
        reply[0] = 1;
        reply[1] = 3;
        reply[2] = 84;
        const qint64 nowUs = monotonicNs() / 1000;
        for (qint64 n = 0; n < count; ++n) {
            reply[6] = char(n & 0xFF);
            quint16 crc = 0xFFFF;
            for (int i = 0; i < 87; ++i) {
                crc ^= quint8(reply[i]);
                for (int b = 0; b < 8; ++b)
                    crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
            }
            reply[87] = char(crc & 0xFF);
            reply[88] = char(crc >> 8);
            const qint64 sentUs = nowUs - (count - n) * 1000000;
            QMetaObject::invokeMethod(window_, "requestSent", Qt::DirectConnection, Q_ARG(QByteArray, request),
                                      Q_ARG(qint64, sentUs));
            QMetaObject::invokeMethod(window_, "bytesReceived", Qt::DirectConnection, Q_ARG(QByteArray, reply),
                                      Q_ARG(qint64, sentUs + 100000));
            QMetaObject::invokeMethod(window_, "tableRendered", Qt::DirectConnection, Q_ARG(QByteArray, reply),
                                      Q_ARG(qint64, sentUs + 100000));
        }
    }

    void openTrend(const QString& span)
    {
        auto* button = window_->findChild<QAbstractButton*>(QStringLiteral("趋势图"));
        if (!button) {
            qWarning("meterbench: no button 趋势图");
            return;
        }
        button->click();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("trendWindow")) {
                if (auto* spanButton = top->findChild<QAbstractButton*>(span))
                    spanButton->click();
                else
                    qWarning("meterbench: no span button %s", qPrintable(span));
            }
        }
    }

    int seconds() const { return options_.value(QStringLiteral("seconds"), QStringLiteral("10")).toInt(); }

    void finish()
    {
        second_.stop();
        const double cpu = measuring_ ? cpuSeconds() - cpuAtStart_ : 0;
        const double wall = measuring_ ? double(wall_.nsecsElapsed()) / 1e9 : 0;
        const ThreadUse ui = threadUse(QString());
        const ThreadUse reader = threadUse(QStringLiteral("serial reader"));
        measuring_ = false;
        QStringList seconds;
        for (int n : perSecond_)
            seconds << QString::number(n);
        const QString line = QStringLiteral("shown_ns=%1 cpu_s=%2 wall_s=%3 hwm_kb=%4 requests=%5 rendered=%6 "
                                            "discarded=%7 lost=%8 ")
                                 .arg(shownNs_)
                                 .arg(cpu, 0, 'f', 4)
                                 .arg(wall, 0, 'f', 4)
                                 .arg(statusKb("VmHWM:"))
                                 .arg(requests_)
                                 .arg(rendered_)
                                 .arg(discarded_)
                                 .arg(lost_)
                             + QStringLiteral("ui_cpu_s=%1 ui_wakes=%2 reader_cpu_s=%3 reader_wakes=%4 drawn=%5 per_second=%6\n")
                                   .arg(double(ui.cpuNs - uiAtStart_.cpuNs) / 1e9, 0, 'f', 4)
                                   .arg(ui.wakes - uiAtStart_.wakes)
                                   .arg(double(reader.cpuNs - readerAtStart_.cpuNs) / 1e9, 0, 'f', 4)
                                   .arg(reader.wakes - readerAtStart_.wakes)
                                   .arg(drawn_)
                                   .arg(seconds.join(QLatin1Char(',')));
        QString cycleLine;
        if (prefilledNs_ > 0)
            cycleLine += QStringLiteral("prefilled_ns=%1 rss_kb=%2\n").arg(prefilledNs_).arg(prefilledRssKb_);
        if (!turnaroundUs_.isEmpty())
            cycleLine += QStringLiteral("answer_us=%1 reply_us=%2 turnaround_us=%3 turnaround_p90_us=%4 cycles=%5\n")
                            .arg(percentile(answerUs_, 50))
                            .arg(percentile(replyUs_, 50))
                            .arg(percentile(turnaroundUs_, 50))
                            .arg(percentile(turnaroundUs_, 90))
                            .arg(turnaroundUs_.size());
        if (countPaints_) {
            QStringList paints;
            for (auto it = painted_.cbegin(); it != painted_.cend(); ++it)
                paints << QStringLiteral("%1%2:%3:%4")
                              .arg(it.key(), it->parent.isEmpty() ? QString() : QLatin1Char('<') + it->parent)
                              .arg(it->count)
                              .arg(it->pixels);
            cycleLine += QStringLiteral("paints=%1\n").arg(paints.join(QLatin1Char(',')));
        }
        QFile out(options_.value(QStringLiteral("out")));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write((line + cycleLine).toUtf8());
        if (window_)
            window_->close();
    }

    static qint64 percentile(QList<qint64> values, int p)
    {
        std::sort(values.begin(), values.end());
        return values.value((values.size() - 1) * p / 100);
    }

    struct Painted {
        long long count = 0;
        long long pixels = 0;
        QString parent;
    };
    QMap<QString, Painted> painted_;
    bool countPaints_ = false;
    QHash<QString, QString> options_;
    QTimer find_;
    QTimer second_;
    QPointer<QWidget> window_;
    long long shownNs_ = 0;
    long long prefilledNs_ = 0;
    long prefilledRssKb_ = 0;
    bool measuring_ = false;
    double cpuAtStart_ = 0;
    ThreadUse uiAtStart_;
    ThreadUse readerAtStart_;
    QElapsedTimer wall_;
    QList<int> perSecond_;
    long long requests_ = 0;
    long long rendered_ = 0;
    long long discarded_ = 0;
    long long lost_ = 0;
    long long drawn_ = -1;
    qint64 sentUs_ = -1;
    qint64 firstByteUs_ = -1;
    qint64 lastByteUs_ = -1;
    QList<qint64> answerUs_;
    QList<qint64> replyUs_;
    QList<qint64> turnaroundUs_;
};

} // namespace

class BenchDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "benchdriver.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("meterbench"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Driver;
    }
};

#include "benchdriver.moc"
