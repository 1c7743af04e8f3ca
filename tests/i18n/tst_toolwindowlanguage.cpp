// The windows of the tool strip follow a language switch while they are open:
// after the switch each says exactly what it says when opened in that language,
// and switching back gives every earlier text again.

#include "toolwindows.h"
#include "windowwalk.h"

#include <QMap>

class TestToolWindowLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void openWindowsFollowTheSwitch_data();
    void openWindowsFollowTheSwitch();

private:
    std::unique_ptr<TemporaryConfig> config_;
};

namespace {

// Entries are keyed by object name, so the windows need distinct names: a second one with the same
// name would overwrite the first. The map keeps its keys sorted, so key lists of two runs compare
// without regard to the order the windows came in.
QMap<QString, QStringList> textsOf(const ToolWindowsRun& run)
{
    QMap<QString, QStringList> texts;
    for (QWidget* window : run.windows())
        texts[window->objectName()] = comparableTexts(window);
    return texts;
}

// The first line that differs, for the failure message.
QString firstDifference(const QStringList& got, const QStringList& expected)
{
    for (qsizetype i = 0; i < std::max(got.size(), expected.size()); ++i) {
        const QString a = i < got.size() ? got[i] : QStringLiteral("<none>");
        const QString b = i < expected.size() ? expected[i] : QStringLiteral("<none>");
        if (a != b)
            return QStringLiteral("line %1:\n  got      %2\n  expected %3").arg(i).arg(a, b);
    }
    return {};
}

} // namespace

void TestToolWindowLanguage::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestToolWindowLanguage::cleanup()
{
    Language::setEnglish(false);
}

void TestToolWindowLanguage::openWindowsFollowTheSwitch_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("zh to en") << "zh" << "en";
    QTest::newRow("en to zh") << "en" << "zh";
}

void TestToolWindowLanguage::openWindowsFollowTheSwitch()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    // Reference texts from windows opened directly in the target language. The block ends that run
    // before the second one starts, and only the copied texts outlive it.
    QMap<QString, QStringList> fresh;
    {
        ToolWindowsRun run(to);
        run.openAll();
        // A failed check ends only the function it stands in, so a failure inside openAll() has to
        // be asked for here.
        if (QTest::currentTestFailed())
            return;
        fresh = textsOf(run);
    }
    Language::setEnglish(false);

    ToolWindowsRun run(from);
    run.openAll();
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QStringList> before = textsOf(run);
    QCOMPARE(before.keys(), fresh.keys());

    switchLanguage(run.mainWindow());
    const QMap<QString, QStringList> switched = textsOf(run);
    QCOMPARE(switched.keys(), fresh.keys());
    QStringList faults;
    for (const QString& window : fresh.keys()) {
        // Tested first, so a window that ignored the switch is named as such instead of by its
        // first differing line.
        if (switched[window] == before[window])
            faults << window + QStringLiteral(" did not change");
        else if (switched[window] != fresh[window])
            faults << window + QLatin1Char(' ') + firstDifference(switched[window], fresh[window]);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    switchLanguage(run.mainWindow());
    const QMap<QString, QStringList> back = textsOf(run);
    for (const QString& window : before.keys())
        if (back[window] != before[window])
            faults << window + QLatin1Char(' ') + firstDifference(back[window], before[window]);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestToolWindowLanguage)
#include "tst_toolwindowlanguage.moc"
