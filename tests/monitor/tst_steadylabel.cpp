#include "monitor/linkmonitor.h"

#include <QLabel>
#include <QtTest>

// The counters label draws its line itself; it must look exactly as a plain
// label with the same text draws it, and be as wide as the label measures it.
class TestSteadyLabel : public QObject {
    Q_OBJECT

private slots:
    void looksAsALabelDrawsIt_data();
    void looksAsALabelDrawsIt();
};

void TestSteadyLabel::looksAsALabelDrawsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("counters") << QStringLiteral("发 12 收 11 错 0 超时 1") << 0 << 0;
    QTest::newRow("English counters") << QStringLiteral("sent 1234 shown 1230 bad 3 no answer 1") << 0 << 0;
    QTest::newRow("with refusals, large font") << QStringLiteral("发 9 收 7 错 2 超时 0 异常 2") << 0 << 15;
    QTest::newRow("with a margin") << QStringLiteral("发 3 收 3 错 0 超时 0") << 3 << 0;
}

void TestSteadyLabel::looksAsALabelDrawsIt()
{
    QFETCH(QString, text);
    QFETCH(int, margin);
    QFETCH(int, pointSize);
    QWidget window;
    auto* steady = new SteadyLabel(&window);
    auto* plain = new QLabel(&window);
    for (QLabel* label : {static_cast<QLabel*>(steady), plain}) {
        label->setTextFormat(Qt::PlainText);
        label->setMargin(margin);
        if (pointSize > 0) {
            QFont font = label->font();
            font.setPointSize(pointSize);
            label->setFont(font);
        }
    }
    // A shorter text first: the width only grows until refit.
    steady->setSteadyText(text.left(3));
    steady->setSteadyText(text);
    plain->setText(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const int measured = plain->fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).width();
    QCOMPARE(steady->width(), measured + 2 * margin);

    // The same size, and once narrower than the text, which is then clipped.
    for (const int width : {steady->width(), steady->width() / 2}) {
        steady->setFixedSize(width, 24);
        plain->setFixedSize(width, 24);
        const QImage own = steady->grab().toImage();
        const QImage label = plain->grab().toImage();
        QCOMPARE(own.size(), label.size());
        int differing = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                differing += own.pixel(x, y) != label.pixel(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ at width %2").arg(differing).arg(width)));
    }
}

QTEST_MAIN(TestSteadyLabel)
#include "tst_steadylabel.moc"
