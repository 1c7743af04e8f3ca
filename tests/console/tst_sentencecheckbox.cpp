// The caption of a sentence check box splits at its first run of two or more
// blanks, where the inserted control stands.

#include "console/sentencecheckbox.h"

#include <QApplication>
#include <QtTest>

class TestSentenceCheckBox : public QObject {
    Q_OBJECT
private slots:
    void splitsAtTheFirstRunOfBlanks_data();
    void splitsAtTheFirstRunOfBlanks();
};

void TestSentenceCheckBox::splitsAtTheFirstRunOfBlanks_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The window's caption: five blanks between "每隔" and "秒".
    QTest::newRow("window") << "每隔     秒自动刷新数据" << "每隔" << "秒自动刷新数据";
    QTest::newRow("single blanks stay") << "Refresh every     s a time" << "Refresh every" << "s a time";
    QTest::newRow("two blanks are a gap") << "a  b" << "a" << "b";
    QTest::newRow("first of two gaps") << "a   b  c" << "a" << "b  c";
    QTest::newRow("gap at the start") << "  b" << "" << "b";
    QTest::newRow("gap at the end") << "a  " << "a" << "";
    QTest::newRow("no gap") << "a b c" << "a b c" << "";
    QTest::newRow("one blank at the end") << "a " << "a " << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TestSentenceCheckBox::splitsAtTheFirstRunOfBlanks()
{
    QFETCH(QString, caption);
    QFETCH(QString, before);
    QFETCH(QString, after);
    SentenceCheckBox box(caption);
    QCOMPARE(box.textBefore(), before);
    QCOMPARE(box.textAfter(), after);
}

QTEST_MAIN(TestSentenceCheckBox)
#include "tst_sentencecheckbox.moc"
