// A meter whose answer takes longer than the refresh period, through the real
// window: a read that falls while an answer is under way waits for it, so every
// answer is shown and no request goes out into one (on a two-wire line that
// would be a collision).

#include "faultrig.h"
#include "windowrig.h"

#include "console/lampwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Long runs for the figure: METER_PACING_SECONDS=32.
int runSeconds(int fallback)
{
    const int seconds = qEnvironmentVariableIntValue("METER_PACING_SECONDS");
    return seconds > 0 ? seconds : fallback;
}

// What the window did while reading: requests out, tables in, with times.
struct ReadLog {
    QElapsedTimer clock;
    std::vector<qint64> requests;
    std::vector<qint64> tables;
    int discarded = 0;

    explicit ReadLog(MainWindow* w)
    {
        clock.start();
        QObject::connect(w, &MainWindow::requestSent, [this](const QByteArray& bytes, qint64) {
            if (bytes.size() == 8 && bytes[1] == 0x03)
                requests.push_back(clock.elapsed());
        });
        QObject::connect(w, &MainWindow::tableRendered, [this](const QByteArray&, qint64) { tables.push_back(clock.elapsed()); });
        QObject::connect(w, &MainWindow::replyDiscarded, [this] { ++discarded; });
    }

    // Requests sent while the answer to the one before had not yet been shown.
    int sentIntoAnAnswer() const
    {
        int into = 0;
        for (std::size_t i = 1; i < requests.size(); ++i) {
            const bool shownBetween = std::any_of(tables.begin(), tables.end(), [&](qint64 t) {
                return t >= requests[i - 1] && t <= requests[i];
            });
            if (!shownBetween)
                ++into;
        }
        return into;
    }
};

} // namespace

class ReadPacing : public QObject {
    Q_OBJECT
private slots:
    void slowAnswers_data();
    void slowAnswers();
    void readButtonDuringAnAnswer();
};

void ReadPacing::slowAnswers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("seconds");
    QTest::newRow("9600 baud, 20 ms latency, 0.1 s") << QStringList{"--baud", "9600", "--latency", "20"} << "9600" << "0.1"
                                                    << runSeconds(5);
    QTest::newRow("2400 baud, 20 ms latency, 0.5 s") << QStringList{"--baud", "2400", "--latency", "20"} << "2400" << "0.5"
                                                    << runSeconds(5);
    // 500 baud: one byte every 20 ms, an answer takes 1.8 s.
    QTest::newRow("a byte every 20 ms, 0.1 s") << QStringList{"--baud", "500"} << "9600" << "0.1" << runSeconds(7);
}

void ReadPacing::slowAnswers()
{
    QFETCH(QStringList, options);
    QFETCH(QString, baud);
    QFETCH(QString, period);
    QFETCH(int, seconds);

    MeterSim sim(QStringList{"--frozen", "--dump"} + options);
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    w->波特率->setCurrentIndex(w->波特率->findText(baud));
    ReadLog log(w);

    QVERIFY(rig.connectMeter());
    rig.startAutoRead(period);
    QTest::qWait(seconds * 1000);
    w->自动读取选择框->click();
    // The answer under way when reading stopped still comes in and is shown.
    QTest::qWait(2500);

    const std::size_t answered = sim.dumpedReads().size();
    qInfo("%s: %zu answers sent by the meter in %d s, %zu tables rendered, %zu requests, %d replies discarded, "
          "%d requests sent before the answer to the previous one was shown",
        QTest::currentDataTag(), answered, seconds, log.tables.size(), log.requests.size(), log.discarded,
        log.sentIntoAnAnswer());

    QVERIFY(answered >= 2);
    QCOMPARE(log.tables.size(), answered);
    QCOMPARE(log.requests.size(), answered);
    QCOMPARE(log.discarded, 0);
    QCOMPARE(log.sentIntoAnAnswer(), 0);
}

// Clicks on 读取数据 while an answer is under way send nothing then; one read
// goes out the moment that answer has been shown.
void ReadPacing::readButtonDuringAnAnswer()
{
    MeterSim sim({"--frozen", "--dump", "--baud", "500"});
    QVERIFY(sim.started());
    WindowRig rig(sim.device());
    MainWindow* w = rig.window.get();
    ReadLog log(w);
    QVERIFY(rig.connectMeter());

    QTest::mouseClick(w->读取数据, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(log.requests.size(), std::size_t(1), 5000);
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(300);
        QTest::mouseClick(w->读取数据, Qt::LeftButton);
    }
    QCOMPARE(log.requests.size(), std::size_t(1));
    QCOMPARE(log.tables.size(), std::size_t(0));

    QTRY_COMPARE_WITH_TIMEOUT(log.tables.size(), std::size_t(2), 10000);
    QTest::qWait(500);
    qInfo("3 clicks during a 1.8 s answer: %zu requests, %zu tables; second request %lld ms after the first table",
        log.requests.size(), log.tables.size(), log.requests.size() > 1 ? log.requests[1] - log.tables[0] : -1LL);
    QCOMPARE(log.requests.size(), std::size_t(2));
    QVERIFY(log.requests[1] >= log.tables[0]);
    QCOMPARE(log.sentIntoAnAnswer(), 0);
    QCOMPARE(sim.dumpedReads().size(), std::size_t(2));
    QCOMPARE(w->外形框1->colour(), LampGreen);
}

int main(int argc, char** argv)
{
    WindowRig::useTemporaryConfig();
    QApplication app(argc, argv);
    ReadPacing test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_readpacing.moc"
