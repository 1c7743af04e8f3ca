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

    const auto every2 = [](QStringList o) { return o << "--fault-every" << "2"; };
    QTest::newRow("one bit flipped") << QStringList{"--flip-bit-every", "2"} << 1000 << 89 << false;
    QTest::newRow("1-4 bytes replaced") << QStringList{"--replace-bytes-every", "2"} << 1000 << 89 << false;
    QTest::newRow("CRC wrong") << QStringList{"--corrupt-crc-every", "2"} << 200 << 89 << false;
    QTest::newRow("address 2") << every2({"--reply-id", "2"}) << 200 << 89 << false;
    QTest::newRow("function 0x04") << every2({"--reply-function", "4"}) << 200 << 89 << false;
    QTest::newRow("byte count 0x52") << every2({"--reply-bytecount", "82"}) << 200 << 89 << false;
    for (int code : {1, 2, 3, 4})
        QTest::addRow("exception 0x83 %02d", code) << every2({"--exception", QString::number(code)}) << 200 << 5 << false;
    for (int k : {1, 3, 45, 88})
        QTest::addRow("truncated to %d", k) << every2({"--truncate", QString::number(k)}) << 200 << k << false;
    for (int n : {1, 7, 88, 200})
        QTest::addRow("%d garbage bytes before", n) << every2({"--garbage-before", QString::number(n)}) << 200 << 89 + n << true;
    for (int n : {1, 30, 89})
        QTest::addRow("%d garbage bytes after", n) << every2({"--garbage-after", QString::number(n)}) << 200 << 89 + n << true;
}

void ReplyFaults::faultyReplies()
{
    QFETCH(QStringList, options);
    QFETCH(int, faulty);
    QFETCH(int, bytesPerFault);
    QFETCH(bool, faultRenders);

    MeterSim sim(QStringList{"--frozen", "--seed", "1"} + options);
    QVERIFY2(sim.started(), "meter-sim did not start");
    HeadlessReader reader;
    QVERIFY(reader.open(sim.device()));

    int wrongTables = 0;
    int goodNotRendered = 0;
    std::uint64_t faultyRendered = 0;
    for (int i = 1; i <= 2 * faulty; ++i) {
        const std::uint64_t renderedBefore = reader.assembly.renderedReplies;
        const std::uint64_t completedBefore = reader.completed();
        QVERIFY(reader.read());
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

    const std::uint64_t bad = reader.assembly.badReplies;
    qInfo("%d faulty replies: %llu rendered, %llu counted bad; %d good replies after them, %d not rendered; "
          "%d wrong tables shown",
        faulty, static_cast<unsigned long long>(faultyRendered), static_cast<unsigned long long>(bad), faulty,
        goodNotRendered, wrongTables);

    QCOMPARE(wrongTables, 0);
    QCOMPARE(goodNotRendered, 0);
    if (faultRenders) {
        QCOMPARE(faultyRendered, std::uint64_t(faulty));
    } else {
        QCOMPARE(faultyRendered, std::uint64_t(0));
        // Each faulty answer of 89 bytes or more completes at least one reply,
        // and every completed one that was not rendered is counted.
        if (bytesPerFault >= 89)
            QVERIFY(bad >= std::uint64_t(faulty));
        else
            QCOMPARE(bad, std::uint64_t(0));
    }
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
    // Only the paused reply is lost: its rest and the head of the next answer
    // fail as one reply, and the next answer renders when its last byte arrives.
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
    const std::uint64_t completedBefore = reader.completed();
    QVERIFY(reader.read());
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
    QTest::addColumn<bool>("counted"); // the faulty answer completes a reply that is discarded
    QTest::newRow("one bit flipped") << QStringList{"--flip-bit-every", "2"} << true;
    QTest::newRow("exception 0x83 02") << QStringList{"--exception", "2", "--fault-every", "2"} << false;
    QTest::newRow("truncated to 45") << QStringList{"--truncate", "45", "--fault-every", "2"} << false;
    QTest::newRow("7 garbage bytes before") << QStringList{"--garbage-before", "7", "--fault-every", "2"} << true;
}

// The same faults under the window's automatic reading: no wrong table, reading
// goes on, and the lamp's tooltip counts the discarded replies.
void ReplyFaults::inTheWindow()
{
    QFETCH(QStringList, options);
    QFETCH(bool, counted);
    const int answers = 100;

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
    // Every good answer renders; a tick may at worst interrupt one of them.
    QVERIFY(rendered + 1 >= std::uint64_t(answers / 2));
    if (counted) {
        QVERIFY(bad >= std::uint64_t(answers / 2) - 1);
        QVERIFY2(tip.contains(QString::number(bad)), "the tooltip does not count the discarded replies");
    } else {
        QCOMPARE(bad, std::uint64_t(0));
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
