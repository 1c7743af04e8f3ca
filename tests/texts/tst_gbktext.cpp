// What the meter is sent for a text in GBK. The bytes are Python's gbk codec's.
#include "texts/gbktext.h"

#include <QStringEncoder>
#include <QTest>

// Compares encodeGbk's result and output with fixed bytes, on builds with and without a GBK codec.
class TestGbkText : public QObject {
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        // Marks the rows that must succeed even where Qt has no GBK codec.
        QTest::addColumn<bool>("ascii");
        QTest::addColumn<bool>("encodable");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("digits") << "9735" << true << true << QByteArray("9735");
        QTest::newRow("ASCII signs") << "a B~!" << true << true << QByteArray("a B~!");
        QTest::newRow("empty") << "" << true << true << QByteArray();
        QTest::newRow("Chinese") << QStringLiteral("电压") << false << true << QByteArray::fromHex("b5e7d1b9");
        QTest::newRow("Chinese and ASCII") << QStringLiteral("密码ab") << false << true << QByteArray::fromHex("c3dcc2eb6162");
        // Not ASCII, yet GBK has a two-byte code for it.
        QTest::newRow("e acute") << QStringLiteral("\u00e9") << false << true << QByteArray::fromHex("a8a6");
        // GBK has no code for this one, and a lone surrogate is no character at all. Both must be
        // refused, not sent as a substitute sign.
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << false << false << QByteArray();
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false << false << QByteArray();
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(bool, ascii);
        QFETCH(bool, encodable);
        QFETCH(QByteArray, bytes);
        // Without a GBK codec (Qt without ICU) only ASCII can be sent, and it must be.
        const bool codec = QStringEncoder("GBK").isValid();
        // The marker shows two things: a success replaces the old content instead of adding to it,
        // and a refusal leaves it untouched.
        QByteArray encoded("untouched");
        const bool ok = encodeGbk(text, encoded);
        if (codec || ascii) {
            QCOMPARE(ok, encodable);
            if (encodable)
                QCOMPARE(encoded, bytes);
        } else {
            QVERIFY(!ok);
        }
        if (!ok)
            QCOMPARE(encoded, QByteArray("untouched"));
    }
};

QTEST_APPLESS_MAIN(TestGbkText)
#include "tst_gbktext.moc"
