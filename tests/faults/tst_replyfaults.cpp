// Faulty replies from the simulated meter, through the real channel, reply
// assembly and rendering: none may put a wrong value into the table, each must
// be counted, and reading must go on. Every second reply is faulty, so each
// faulty one is followed by a good one that has to render.

#include "faultrig.h"
#include "windowrig.h"

#include "console/lampwidget.h"
#include "console/registerlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QtTest>

class ReplyFaults : public QObject {
    Q_OBJECT
private slots:
    void faultyReplies_data();
    void faultyReplies();
    void pauseMidFrame();
    void textMode();
    void inTheWindow_data();
    void inTheWindow();
};

void ReplyFaults::faultyReplies_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("faulty");        // faulty replies sent
    QTest::addColumn<int>("bytesPerFault"); // bytes a faulty answer puts on the line
    QTest::addColumn<bool>("faultRenders"); // the faulty answer still holds a whole correct reply
    QTest::addColumn<int>("discards");      // replies each faulty answer is counted as discarded

    const auto every2 = [](QStringList o) { return o << "--fault-every" << "2"; };
    QTest::newRow("one bit flipped") << QStringList{"--flip-bit-every", "2"} << 1000 << 89 << false << 1;
    QTest::newRow("1-4 bytes replaced") << QStringList{"--replace-bytes-every", "2"} << 1000 << 89 << false << 1;
    QTest::newRow("CRC wrong") << QStringList{"--corrupt-crc-every", "2"} << 200 << 89 << false << 1;
    QTest::newRow("address 2") << every2({"--reply-id", "2"}) << 200 << 89 << false << 1;
    QTest::newRow("function 0x04") << every2({"--reply-function", "4"}) << 200 << 89 << false << 1;
    QTest::newRow("byte count 0x52") << every2({"--reply-bytecount", "82"}) << 200 << 89 << false << 1;
    for (int code : {1, 2, 3, 4})
        QTest::addRow("exception 0x83 %02d", code) << every2({"--exception", QString::number(code)}) << 200 << 5 << false
                                                   << 1;
    // Without the window's response timeout a short answer is never told.
    for (int k : {1, 3, 45, 88})
        QTest::addRow("truncated to %d", k) << every2({"--truncate", QString::number(k)}) << 200 << k << false << 0;
    // The reply found behind the stray bytes is shown and the bytes in front
    // of it are no reply; only 89 whole stray bytes before them count as one.
    for (int n : {1, 7, 88, 200})
        QTest::addRow("%d garbage bytes before", n) << every2({"--garbage-before", QString::number(n)}) << 200 << 89 + n
                                                    << true << n / 89;
    for (int n : {1, 30})
        QTest::addRow("%d garbage bytes after", n) << every2({"--garbage-after", QString::number(n)}) << 200 << 89 + n
                                                   << true << 0;
    // 89 of them complete a reply of their own.
    QTest::newRow("89 garbage bytes after") << every2({"--garbage-after", "89"}) << 200 << 178 << true << 1;
}

void ReplyFaults::faultyReplies()
{
    QFETCH(QStringList, options);
    QFETCH(int, faulty);
    QFETCH(int, bytesPerFault);
    QFETCH(bool, faultRenders);
    QFETCH(int, discards);

    MeterSim sim(QStringList{"--frozen", "--seed", "1"} + options);
    QVERIFY2(sim.started(), "meter-sim did not start");
    HeadlessReader reader;
    QVERIFY(reader.open(sim.device()));

    int wrongTables = 0;
    int goodNotRendered = 0;
    std::uint64_t faultyRendered = 0;
    for (int i = 1; i <= 2 * faulty; ++i) {
        const std::uint64_t renderedBefore = reader.assembly.renderedReplies;
        // The read itself tells a failed reply held from before.
        QVERIFY(reader.read());
        const std::uint64_t completedBefore = reader.completed();
        const bool isFaulty = i % 2 == 0;
        if (!isFaulty) {
            QVERIFY2(reader.waitForCompletion(completedBefore, 5000), qPrintable(QStringLiteral("no answer to read %1").arg(i)));
            if (reader.assembly.renderedReplies != renderedBefore + 1)
                ++goodNotRendered;
        } else {
            QVERIFY2(reader.waitForBytes(bytesPerFault, 5000),
                qPrintable(QStringLiteral("read %1: %2 of %3 bytes").arg(i).arg(reader.bytesSinceRead).arg(bytesPerFault)));
            faultyRendered += reader.assembly.renderedReplies - renderedBefore;
        }
        if (reader.assembly.renderedReplies != renderedBefore && !reader.showsTableOf(FrozenValues))
            ++wrongTables;
    }

    reader.waitQuiet(100, 1000);
    reader.assembly.settle();
    const std::uint64_t bad = reader.assembly.badReplies;
    qInfo("%d faulty replies: %llu rendered, %llu counted bad; %d good replies after them, %d not rendered; "
          "%d wrong tables shown",
        faulty, static_cast<unsigned long long>(faultyRendered), static_cast<unsigned long long>(bad), faulty,
        goodNotRendered, wrongTables);

    QCOMPARE(wrongTables, 0);
    QCOMPARE(goodNotRendered, 0);
    QCOMPARE(faultyRendered, faultRenders ? std::uint64_t(faulty) : std::uint64_t(0));
    QCOMPARE(bad, std::uint64_t(discards) * std::uint64_t(faulty));
}

// Half a reply, a pause longer than the response timeout, then the rest: by
// then the next request has gone out, so the rest arrives as the beginning of
// the next reply.
void ReplyFaults::pauseMidFrame()
{
    const int faulty = 10;
    MeterSim sim({"--frozen", "--pause-mid-frame", "1500", "--fault-every", "3"});
    QVERIFY(sim.started());
    HeadlessReader reader;
    QVERIFY(reader.open(sim.device()));

    int wrongTables = 0;
    int readsNotRendered = 0;
    int longestRecovery = 0;
    int sinceRendered = 0;
    const int reads = 3 * faulty + 2;
    for (int i = 1; i <= reads; ++i) {
        const std::uint64_t renderedBefore = reader.assembly.renderedReplies;
        // What the window does at the response timeout: the half reply is told as short.
        reader.assembly.abandon();
        QVERIFY(reader.read());
        // The window sends the next read after the response timeout.
        reader.waitForCompletion(reader.completed(), 1000);
        reader.waitQuiet(50, 1000);
        if (reader.assembly.renderedReplies == renderedBefore) {
            ++readsNotRendered;
            ++sinceRendered;
        } else {
            if (!reader.showsTableOf(FrozenValues))
                ++wrongTables;
            longestRecovery = std::max(longestRecovery, sinceRendered);
            sinceRendered = 0;
        }
    }
    qInfo("%d replies paused mid-frame in %d reads: %d reads rendered nothing, %llu replies counted bad, "
          "at most %d reads in a row without a table, %d wrong tables shown",
        faulty, reads, readsNotRendered, static_cast<unsigned long long>(reader.assembly.badReplies),
        longestRecovery, wrongTables);
    QCOMPARE(wrongTables, 0);
    QCOMPARE(sinceRendered, 0);
    // Only the paused reply is lost, and counted as short: its rest and the
    // head of the next answer are stray bytes in front of the next answer,
    // which renders when its last byte arrives.
    QCOMPARE(readsNotRendered, faulty);
    QCOMPARE(longestRecovery, 1);
    QCOMPARE(reader.assembly.badReplies, std::uint64_t(faulty));
}

// In text mode the meter sends lines of readings and no Modbus answer; every 89
// bytes of text complete a reply that must be discarded.
void ReplyFaults::textMode()
{
    MeterSim sim({"--frozen", "--text-period", "50"});
    QVERIFY(sim.started());
    HeadlessReader reader;
    QVERIFY(reader.open(sim.device()));

    QVERIFY(reader.read());
    QVERIFY(reader.waitForCompletion(0, 5000));
    QCOMPARE(reader.assembly.renderedReplies, std::uint64_t(1));

    QCOMPARE(reader.channel.sendText("QVMS"), 1);
    const qint64 textStart = reader.bytesTotal;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        reader.read();
        reader.waitQuiet(300, 400);
    }
    const qint64 textBytes = reader.bytesTotal - textStart;
    const std::uint64_t renderedInText = reader.assembly.renderedReplies - 1;
    const std::uint64_t badInText = reader.assembly.badReplies;

    QCOMPARE(reader.channel.sendText("QVMS"), 1);
    reader.waitQuiet(300, 2000);
    QVERIFY(reader.read());
    const std::uint64_t completedBefore = reader.completed();
    QVERIFY(reader.waitForCompletion(completedBefore, 5000));
    const bool renderedAfter = reader.assembly.renderedReplies == 2 && reader.showsTableOf(FrozenValues);

    qInfo("text mode for 3 s: %lld text bytes, %llu replies rendered, %llu counted bad; back in Modbus mode "
          "the next read %s",
        textBytes, static_cast<unsigned long long>(renderedInText), static_cast<unsigned long long>(badInText),
        renderedAfter ? "renders the correct table" : "does not render");
    QVERIFY(textBytes >= 89);
    QCOMPARE(renderedInText, std::uint64_t(0));
    QVERIFY(renderedAfter);
}

void ReplyFaults::inTheWindow_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("answers");
    QTest::addColumn<bool>("counted");  // each faulty answer is discarded and counted
    QTest::addColumn<QString>("cause"); // what the lamp's tooltip names, if one cause
    QTest::newRow("one bit flipped") << QStringList{"--flip-bit-every", "2"} << 100 << true << "";
    QTest::newRow("exception 0x83 02") << QStringList{"--exception", "2", "--fault-every", "2"} << 100 << true
                                       << "仪表拒绝：非法数据地址";
    // Each short answer is told at the response timeout, a second later.
    QTest::newRow("truncated to 45") << QStringList{"--truncate", "45", "--fault-every", "2"} << 16 << true
                                     << "应答不完整（只收到 45 字节）";
    QTest::newRow("7 garbage bytes before") << QStringList{"--garbage-before", "7", "--fault-every", "2"} << 100 << false
                                            << "";
}

// The same faults under the window's automatic reading: no wrong table, reading
// goes on, and the lamp's tooltip counts the discarded replies.
void ReplyFaults::inTheWindow()
{
    QFETCH(QStringList, options);
    QFETCH(int, answers);
    QFETCH(bool, counted);
    QFETCH(QString, cause);

    MeterSim sim(QStringList{"--frozen", "--seed", "1", "--dump"} + options);
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    int wrongTables = 0;
    QObject::connect(w->端口1, &SerialChannel::byteReceived, [&, seen = std::uint64_t(0)]() mutable {
        if (w->assembly().renderedReplies == seen)
            return;
        seen = w->assembly().renderedReplies;
        for (int row = 0; row < 42; ++row)
            if (std::stoul(w->超级列表框1->getCellText(row, 0)) != FrozenValues[std::size_t(row)])
                return void(++wrongTables);
    });

    QVERIFY(rig.connectMeter());
    rig.startAutoRead(QStringLiteral("0.05"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.dumpedReads().size() >= std::size_t(answers), 60000);
    w->自动读取选择框->click();
    QTest::qWait(200);

    const std::uint64_t rendered = w->assembly().renderedReplies;
    const std::uint64_t bad = w->assembly().badReplies;
    const QString tip = w->外形框1->toolTip();
    qInfo("window, reading every 50 ms: %zu answers, every second one faulty: %llu tables rendered, %llu replies "
          "discarded, %d wrong tables; lamp tooltip \"%s\"",
        sim.dumpedReads().size(), static_cast<unsigned long long>(rendered), static_cast<unsigned long long>(bad),
        wrongTables, qPrintable(tip));

    QCOMPARE(wrongTables, 0);
    // No read goes out into an answer, so every good one renders (the last may be under way).
    QVERIFY(rendered + 1 >= std::uint64_t(counted ? answers / 2 : answers));
    if (counted) {
        QVERIFY(bad + 1 >= std::uint64_t(answers / 2));
        QVERIFY2(tip.contains(QStringLiteral("已丢弃 %1 帧").arg(bad)), "the tooltip does not count the discarded replies");
        if (!cause.isEmpty())
            QVERIFY2(tip.contains(cause), "the tooltip does not name the cause");
    } else {
        QCOMPARE(bad, std::uint64_t(0));
        QVERIFY2(!tip.contains(QStringLiteral("已丢弃")), "stray bytes in front of a shown reply were counted");
    }
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    ReplyFaults test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_replyfaults.moc"
