// Line times to wall-clock times: the order of two times survives the
// conversion, also when they lie a fraction of a millisecond apart.

#include "link/linetime.h"

#include <QtTest>

class TestLineTime : public QObject {
    Q_OBJECT
private slots:
    void orderKept_data() { conversions(); }
    void orderKept();
    void nowIsNow_data() { conversions(); }
    void nowIsNow();

private:
    static void conversions()
    {
        QTest::addColumn<bool>("asDateTime");
        QTest::newRow("to a local date and time") << true;
        QTest::newRow("to milliseconds since the epoch") << false;
    }
    static qint64 epochMs(qint64 lineTimeUs, bool asDateTime)
    {
        return asDateTime ? lineTimeToDateTime(lineTimeUs).toMSecsSinceEpoch() : lineTimeToEpochMs(lineTimeUs);
    }
};

// Two times 100 µs apart, converted 300 µs apart (a view painting one row
// after the other): the later may not come out earlier.
void TestLineTime::orderKept()
{
    QFETCH(bool, asDateTime);
    int inverted = 0;
    for (int i = 0; i < 200; ++i) {
        const qint64 t = lineTimeNowUs() - 5000;
        const qint64 earlier = epochMs(t, asDateTime);
        const qint64 until = lineTimeNowUs() + 300;
        while (lineTimeNowUs() < until) {
        }
        const qint64 later = epochMs(t + 100, asDateTime);
        if (later < earlier)
            ++inverted;
    }
    QCOMPARE(inverted, 0);
}

void TestLineTime::nowIsNow()
{
    QFETCH(bool, asDateTime);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 converted = epochMs(lineTimeNowUs(), asDateTime);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(converted >= before - 1 && converted <= after + 1);
}

QTEST_APPLESS_MAIN(TestLineTime)
#include "tst_linetime.moc"
