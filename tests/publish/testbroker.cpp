/*
 * Runs the mosquitto programs as child processes, so that tests talk to a real broker through an
 * independent client. TestBroker picks its port when constructed; start() writes a configuration
 * into its temporary folder, launches the broker and polls accepts() until the listener answers.
 * Subscriber collects the output of mosquitto_sub in pending_, messages() turns whole lines into
 * got_, and on() and waitFor() look through that list. Call requirePassword() before start(), and
 * ready() before publishing what a test wants to see, since ready() uses publishOnce() to prove
 * that the subscription stands.
 */
#include "testbroker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int freePort()
{
    // Port 0 lets the kernel choose a free port and getsockname reads back which one. The result
    // stays 0 when either call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    // A completed connection is all the proof needed; it is closed again with nothing sent.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

TestBroker::TestBroker(QStringList listenerLines)
    : lines_(std::move(listenerLines))
{
    // The port is picked once per object, so a broker started again after kill() is found at its
    // old address and clients can reconnect.
    port_ = freePort();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

TestBroker::~TestBroker()
{
    kill();
}

bool TestBroker::requirePassword(const QString& user, const QString& password)
{
    const QString file = dir_.filePath(QStringLiteral("passwd"));
    QProcess passwd;
    passwd.setProcessChannelMode(QProcess::ForwardedChannels);
    passwd.start(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-b"), QStringLiteral("-c"), file, user, password});
    if (!passwd.waitForFinished(10000) || passwd.exitCode() != 0)
        return false;
    // start() writes this line and also looks for it to decide about anonymous clients. The login
    // goes into clientExtra_, which a later setClientArguments() would replace.
    lines_ << QStringLiteral("password_file ") + file;
    clientExtra_ << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
    return true;
}

bool TestBroker::start()
{
    QFile conf(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // With per_listener_settings the password file and the anonymous rule belong to the listener
    // named above them, so the listener line has to come first.
    QByteArray text = "per_listener_settings true\nlistener " + QByteArray::number(port_) + " 127.0.0.1\n";
    // As root mosquitto drops to its own user, who may not enter this test's folders.
    if (::geteuid() == 0)
        text += "user root\n";
    bool anonymous = true;
    for (const QString& line : lines_) {
        text += line.toUtf8() + '\n';
        if (line.startsWith(QLatin1String("password_file")))
            anonymous = false;
    }
    // Written out in both cases, so that the result does not hang on the default of the installed
    // mosquitto.
    text += anonymous ? "allow_anonymous true\n" : "allow_anonymous false\n";
    conf.write(text);
    conf.close();
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf.fileName()});
    if (!process_.waitForStarted(5000))
        return false;
    // waitForStarted() tells only that the process runs; its listener opens a little later, hence
    // the polling by real connections.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (accepts(port_))
            return true;
        if (process_.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

void TestBroker::kill()
{
    // Does nothing when no process runs, so the destructor can follow an explicit kill(). Waiting
    // for the end lets start() use the same QProcess again.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QStringList TestBroker::clientArguments() const
{
    return QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_)} + clientExtra_;
}

namespace {
const QByteArray ProbeTopic = QByteArrayLiteral("test/probe");
}

Subscriber::Subscriber(const TestBroker& broker, const QString& topic, QStringList extra)
{
    QStringList args = broker.clientArguments() + extra;
    // The second filter brings in the probes whatever topic the test asked for. The format puts
    // retain flag, QoS, topic and payload on one line, the order in which messages() takes them
    // apart.
    args << QStringLiteral("-q") << QStringLiteral("1") << QStringLiteral("-t") << topic << QStringLiteral("-t")
         << QString::fromLatin1(ProbeTopic) << QStringLiteral("-F") << QStringLiteral("%r %q %t %p");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("mosquitto_sub"), args);
    process_.waitForStarted(5000);
}

Subscriber::~Subscriber()
{
    process_.kill();
    process_.waitForFinished(5000);
}

bool Subscriber::ready(const TestBroker& broker)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // The probe is not retained, so one published before the subscription stands is lost. It
        // is therefore sent again after each 300 ms without an answer.
        publishOnce(broker, QString::fromLatin1(ProbeTopic), "probe");
        const QDeadlineTimer step(300);
        while (!step.hasExpired()) {
            process_.waitForReadyRead(50);
            pending_ += process_.readAllStandardOutput();
            if (pending_.contains(" " + ProbeTopic + " probe")) {
                // Takes the probe's line out of pending_; probes that arrive late are dropped by
                // the same method.
                messages();
                return true;
            }
        }
    }
    return false;
}

QList<Received> Subscriber::messages()
{
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    // Only whole lines are parsed. A line cut off in the pipe stays in pending_ until its rest
    // arrives.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        const QList<QByteArray> head = line.split(' ');
        if (head.size() < 3)
            continue;
        Received r;
        r.retained = head[0] == "1";
        r.qos = head[1].toInt();
        r.topic = head[2];
        // The payload may hold spaces itself, so it is cut by position: in "0 1 a/b x y" the parts
        // measure 1, 1 and 3, plus three spaces makes 8, where "x y" begins.
        const qsizetype payloadAt = head[0].size() + head[1].size() + head[2].size() + 3;
        r.payload = line.size() >= payloadAt ? line.mid(payloadAt) : QByteArray();
        if (r.topic != ProbeTopic)
            got_.append(r);
    }
    return got_;
}

QList<Received> Subscriber::on(const QByteArray& topic)
{
    QList<Received> out;
    for (const Received& r : messages())
        if (r.topic == topic)
            out.append(r);
    return out;
}

bool Subscriber::waitFor(const QByteArray& topic, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Counts everything received since the subscriber was made, not just what arrives during this
    // call.
    while (on(topic).size() < count) {
        if (deadline.hasExpired())
            return false;
        // A publisher living in the test's own process needs the event loop to send anything,
        // while the next line waits on the pipe of mosquitto_sub.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForReadyRead(10);
    }
    return true;
}

bool publishOnce(const TestBroker& broker, const QString& topic, const QByteArray& payload, bool retain)
{
    QProcess pub;
    QStringList args = broker.clientArguments();
    args << QStringLiteral("-q") << QStringLiteral("1") << QStringLiteral("-t") << topic << QStringLiteral("-m") << QString::fromUtf8(payload);
    if (retain)
        args << QStringLiteral("-r");
    pub.start(QStringLiteral("mosquitto_pub"), args);
    // At QoS 1 mosquitto_pub waits for the broker's acknowledgement, so true means that the broker
    // has taken the message.
    return pub.waitForFinished(5000) && pub.exitCode() == 0;
}
