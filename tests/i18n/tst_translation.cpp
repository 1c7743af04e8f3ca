/*
 * Checks what the program says in Chinese and in English: which language it starts in, that a
 * switch changes the shown texts at once and back again, and that the data beneath stays in
 * Chinese. The usual path is to store settings, build a Console from them, fill its table with
 * renderTable(), click the language button and compare texts before and after. The register list
 * carries two texts per cell, the one shown, which follows the language, and the one getCellText()
 * returns, which does not. Helpers walk the shown widgets and gather their texts, so a newly added
 * widget is covered without being named. Some tests need no window and ask the language, port and
 * frame functions or the translation source directly.
 */
#include "toolwindows.h"
#include "windowwalk.h"

#include "console/lampwidget.h"
#include "texts/remarktranslations.h"
#include "backup/restoredialog.h"
#include "finder/portdiscovery.h"
#include "monitor/framedescription.h"
#include "monitor/linkmonitor.h"
#include "monitor/monitorwindow.h"
#include "record/logcontrols.h"
#include "console/statusnotes.h"
#include "registers/registermap.h"
#include "app/conversionrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QToolButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

// Every row starts from reset settings and ends in Chinese, through init() and cleanup(), so a
// test without a stored language can rely on a Chinese window.
class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void translationIsEmbedded();
    void languageSetting_data();
    void languageSetting();
    void systemChoiceFollowsTheLocale_data();
    void systemChoiceFollowsTheLocale();
    void englishTexts();
    void switchesAtOnceAndIsStored();
    void roundTripRestoresEveryChineseText();
    void connectWorksInEnglish();
    void faultFollowsTheLanguage();
    void remarksAreShownTranslatedAndKeptInChinese();
    void remarkTableMatchesTheRegisterMap();
    void valuesShowEnglishUnitsAndKeepTheirChinese();
    void qtOwnTextsFollowTheLanguage_data();
    void qtOwnTextsFollowTheLanguage();
    void everyTextOfTheEnglishWindowIsEnglish();
    void noShownTextIsEmpty_data();
    void noShownTextIsEmpty();
    void everyTranslationIsFinishedWithItsPlaceholders();
    void presentPortsInEnglish();
    void everyWindowInEitherLanguageAndAfterASwitch_data();
    void everyWindowInEitherLanguageAndAfterASwitch();
    void registerNamesOfTheTrafficLinesInEnglish();
    void notesAlreadyShownFollowTheSwitch_data();
    void notesAlreadyShownFollowTheSwitch();

private:
    // Also tells where the settings file lies, which notesAlreadyShownFollowTheSwitch() needs to
    // write unreadable content into it.
    std::unique_ptr<TemporaryConfig> config_;
};

namespace {

// Every text a shown widget of the window offers, with where it is.
QList<QPair<QString, QString>> shownTexts(MainWindow* window)
{
    // A list of pairs rather than a map: names may repeat, and the round trip compares two of
    // these lists entry by entry, order included.
    QList<QPair<QString, QString>> texts;
    const auto add = [&](const QString& where, const QString& text) { texts << qMakePair(where, text); };
    add(QStringLiteral("title"), window->windowTitle());
    for (QWidget* w : shownWidgets(window)) {
        // Widgets without an object name go by their class, so that a failure still says where the
        // text is.
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        // Label and button texts are added even when empty, while tooltips and accessible texts
        // are added only when set. A tooltip that appears or goes therefore changes the length of
        // the list.
        if (auto* label = qobject_cast<QLabel*>(w))
            add(name, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(name, button->text());
        if (!w->toolTip().isEmpty())
            add(name + QStringLiteral(" tooltip"), w->toolTip());
        if (!w->accessibleName().isEmpty())
            add(name + QStringLiteral(" name"), w->accessibleName());
        if (!w->accessibleDescription().isEmpty())
            add(name + QStringLiteral(" description"), w->accessibleDescription());
    }
    // Cells and column titles are not widgets, so they are read from the list itself, rows
    // scrolled out of sight included. These are the shown texts, not those of getCellText().
    RegisterList* list = window->超级列表框1;
    for (int c = 0; c < list->columnCount(); ++c)
        add(QStringLiteral("header %1").arg(c), list->headerItem()->text(c));
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        for (int c = 0; c < list->columnCount(); ++c)
            add(QStringLiteral("row %1 column %2").arg(r).arg(c), list->topLevelItem(r)->text(c));
    return texts;
}

// The rendered register values a window shows: data, which keeps the rendering
// rules' Chinese units of time and date in every language.
QStringList renderedValues(const QList<QWidget*>& windows)
{
    QStringList values;
    for (QWidget* window : windows) {
        for (const ShownText& t : windowTexts(window)) {
            if (t.kind != ShownText::Cell || t.text.isEmpty())
                continue;
            // Values stand in column 1 of the register list and in the two value columns of the
            // restore table. Remarks and names in the other columns are not excused and must be in
            // English.
            const bool valueColumn = (qobject_cast<RegisterList*>(t.widget) && t.column == 1)
                                     || (t.widget->objectName() == QLatin1String("restoreTable")
                                         && (t.column == RestoreDialog::NowColumn || t.column == RestoreDialog::FileColumn));
            if (valueColumn)
                values << t.text;
        }
    }
    // Longest first, so that no shorter value takes a piece of a longer one.
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // The order matters to faultsOf(), which cuts these values out one after another. If "5秒" went
    // before "2分5秒", the longer value would be left as "2分" and be reported as Chinese.
    return values;
}

// Status lines that are empty while there is nothing to say.
bool emptyWhenQuiet(const QWidget* w)
{
    // Known by object name, so a renamed label loses its exemption and is reported when empty.
    static const QStringList names{"statusNote", "hoverReadings", "saveNote", "restoreSummary", "finderStatus"};
    return names.contains(w->objectName());
}

// Where a window of the run shows an empty caption, title or header, or (in
// English) a Chinese character outside the rendered register values.
QStringList faultsOf(const QList<QWidget*>& windows, bool english)
{
    QStringList faults;
    // Gathered over all windows before the first is examined, because a value shown in one window
    // may turn up inside a text of another.
    const QStringList values = renderedValues(windows);
    for (QWidget* window : windows) {
        for (const ShownText& t : windowTexts(window)) {
            // Cells and other kinds of text may be empty. Only a caption can be excused as a quiet
            // status line; a title or a header cannot.
            const bool mustHaveText = t.kind == ShownText::Title || t.kind == ShownText::Header
                                      || (t.kind == ShownText::Caption && !emptyWhenQuiet(t.widget));
            if (mustHaveText && t.text.trimmed().isEmpty())
                faults << QStringLiteral("empty: ") + t.where;
            if (!english)
                continue;
            // The language button names Chinese in Chinese.
            if (t.widget->objectName() == QLatin1String("languageButton"))
                continue;
            // Works on a copy, so that the fault line can still quote the whole text. What is left
            // after the values are cut out has to be free of Chinese.
            QString text = t.text;
            for (const QString& value : values)
                text.replace(value, QString());
            if (hasChinese(text))
                faults << QStringLiteral("Chinese: ") + t.where + QStringLiteral(": ") + t.text;
        }
    }
    return faults;
}

} // namespace

void TestTranslation::initTestCase()
{
    // Made once for all tests; if it is not valid, Qt Test runs none of them.
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestTranslation::init()
{
    TemporaryConfig::reset();
}

void TestTranslation::cleanup()
{
    // Sets the language back for the next row even when this one stopped at a failed check in the
    // middle of an English window.
    Language::setEnglish(false);
}

void TestTranslation::translationIsEmbedded()
{
    // The path is inside the program's resources, so no translation file has to lie next to the
    // program. setEnglish() reports whether it succeeded, which is why its result is checked as
    // well.
    QVERIFY(QFile::exists(QStringLiteral(":/i18n/meterhost_en.qm")));
    QVERIFY(Language::setEnglish(true));
    QVERIFY(Language::isEnglish());
}

void TestTranslation::languageSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("english");
    // An invalid QVariant stands for a setting that is not there at all; the test then stores
    // nothing.
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("zh") << QVariant(QStringLiteral("zh")) << false;
    QTest::newRow("en") << QVariant(QStringLiteral("en")) << true;
    // The stored code is read without regard to case, and the next row shows that an unknown
    // language falls back to Chinese.
    QTest::newRow("EN") << QVariant(QStringLiteral("EN")) << true;
    QTest::newRow("fr") << QVariant(QStringLiteral("fr")) << false;
    QTest::newRow("empty") << QVariant(QString()) << false;
}

void TestTranslation::languageSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, english);
    if (stored.isValid())
        TemporaryConfig::reset({{"language", stored}});
    Console console;
    QCOMPARE(Language::isEnglish(), english);
    // The button names the language it leads to, not the current one, so its text is the opposite
    // of the window's language.
    QCOMPARE(console->languageButton->text(), english ? QStringLiteral("中文") : QStringLiteral("English"));
    QCOMPARE(console->读取数据->text(), english ? QStringLiteral("Read data") : QStringLiteral("读取数据"));
    QCOMPARE(console->windowTitle().contains(QStringLiteral("高精度仪表")), !english);
}

void TestTranslation::systemChoiceFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("english");
    // Both zh locales count as Chinese, whatever the region. The other locales tried here,
    // Japanese among them, get English.
    QTest::newRow("zh_CN") << "zh_CN" << false;
    QTest::newRow("zh_TW") << "zh_TW" << false;
    QTest::newRow("en_US") << "en_US" << true;
    QTest::newRow("de_DE") << "de_DE" << true;
    QTest::newRow("ja_JP") << "ja_JP" << true;
}

void TestTranslation::systemChoiceFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, english);
    // The locale is passed in, so the rule can be tried for any system without changing the one
    // the test runs on.
    QCOMPARE(Language::isEnglishChoice(Language::Choice::System, QLocale(locale)), english);
    // The explicit choices do not look at the locale.
    QVERIFY(!Language::isEnglishChoice(Language::Choice::Chinese, QLocale(locale)));
    QVERIFY(Language::isEnglishChoice(Language::Choice::English, QLocale(locale)));
}

void TestTranslation::englishTexts()
{
    TemporaryConfig::reset({{"language", "en"}});
    Console console;
    QCOMPARE(console->windowTitle(),
             QStringLiteral("[Quorvel]QRVL_PM2 High-Precision Meter Modbus Host Control Program v2021.9.28"));
    QCOMPARE(console->联机按钮->text(), QStringLiteral("Connect"));
    QCOMPARE(console->串口模式切换->text(), QStringLiteral("Switch mode"));
    QCOMPARE(console->标签2->text(), QStringLiteral("Device ID:"));
    QCOMPARE(console->标签7->text(), QStringLiteral("COM:"));
    // The run of spaces inside the caption is the gap in which the seconds box sits, so it is part
    // of the translation and is compared exactly.
    QCOMPARE(console->自动读取选择框->text(), QStringLiteral("Refresh every     s"));
    // In column order. Other tests rely on the same numbers: 1 for the value, 4 for the remark.
    const QStringList headers{"Decimal", "Value", "Hex", "Address", "Remark"};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(console->超级列表框1->headerItem()->text(c), headers[c]);
    // Data lists keep their items.
    QCOMPARE(console->波特率->currentText(), QStringLiteral("9600"));
}

void TestTranslation::switchesAtOnceAndIsStored()
{
    Console console;
    QVERIFY(console.ready());
    // Nothing was stored, so the window starts in Chinese and the button offers English.
    QCOMPARE(console->languageButton->text(), QStringLiteral("English"));
    clickLanguage(console.window.get());
    QVERIFY(Language::isEnglish());
    QCOMPARE(console->languageButton->text(), QStringLiteral("中文"));
    QCOMPARE(console->读取数据->text(), QStringLiteral("Read data"));
    QCOMPARE(console->超级列表框1->headerItem()->text(4), QStringLiteral("Remark"));
    // Read through settings opened anew, so it proves that the choice was stored and not only that
    // the window remembers it.
    QCOMPARE(SettingsStore::openUserSettings()->value("language").toString(), QStringLiteral("en"));

    clickLanguage(console.window.get());
    QVERIFY(!Language::isEnglish());
    QCOMPARE(console->读取数据->text(), QStringLiteral("读取数据"));
    QCOMPARE(SettingsStore::openUserSettings()->value("language").toString(), QStringLiteral("zh"));
}

void TestTranslation::roundTripRestoresEveryChineseText()
{
    Console console;
    QVERIFY(console.ready());
    // Filled before the first list of texts is taken, so that values and remarks take part in the
    // round trip.
    renderTable(console);
    const auto chinese = shownTexts(console.window.get());
    // Positions in the order shownWidgets() gives them, compared index by index at the end, so a
    // widget that appears or vanishes fails as well as one that moved.
    QList<QRect> places;
    for (QWidget* w : shownWidgets(console.window.get()))
        places << w->geometry();

    clickLanguage(console.window.get());
    // Without this a button that did nothing would pass, since the texts would be equal from the
    // start.
    QVERIFY(shownTexts(console.window.get()) != chinese);
    clickLanguage(console.window.get());
    QCOMPARE(shownTexts(console.window.get()), chinese);
    QList<QRect> placesAfter;
    for (QWidget* w : shownWidgets(console.window.get()))
        placesAfter << w->geometry();
    // The room the English texts took is given back.
    QCOMPARE(placesAfter, places);
}

void TestTranslation::connectWorksInEnglish()
{
    // COM1 leads to a device that does not exist, so the connect fails.
    TemporaryConfig::reset({{"ports/COM1", "/dev/nonexistent-meter"}, {"language", "en"}});
    Console console;
    QVERIFY(console.ready());
    click(console->联机按钮);
    // The button changes to "Disconnect" even though the device cannot be opened: it shows that a
    // connection is wanted, not that one exists.
    QCOMPARE(console->联机按钮->text(), QStringLiteral("Disconnect"));
    // The switch has to translate the button's present state. Going back to the text from the
    // start would show "联机" here while a connection is still asked for.
    clickLanguage(console.window.get());
    QCOMPARE(console->联机按钮->text(), QStringLiteral("断开"));
    // The second click takes the request back, which returns the button to its first text and the
    // lamp to grey.
    click(console->联机按钮);
    QCOMPARE(console->联机按钮->text(), QStringLiteral("联机"));
    QCOMPARE(console->外形框1->colour(), LampGrey);
}

void TestTranslation::faultFollowsTheLanguage()
{
    TemporaryConfig::reset({{"ports/COM1", "/dev/nonexistent-meter"}});
    Console console;
    QVERIFY(console.ready());
    click(console->联机按钮);
    // Kept whole for the last comparison, which demands the very same text after switching there
    // and back.
    const QString chinese = console->外形框1->toolTip();
    QVERIFY2(chinese.contains(QStringLiteral("设备不存在")), qPrintable(chinese));
    clickLanguage(console.window.get());
    const QString english = console->外形框1->toolTip();
    // The beginning and the end are compared separately, because what stands between the brackets
    // is not fixed by this test.
    QVERIFY2(english.startsWith(QStringLiteral("Fault (")), qPrintable(english));
    QVERIFY2(english.contains(QStringLiteral("): COM1 (/dev/nonexistent-meter) cannot be opened: no such device")),
             qPrintable(english));
    QVERIFY2(!hasChinese(english), qPrintable(english));
    // The accessible description must change together with the tooltip, or a screen reader would
    // still give the fault in the old language.
    QCOMPARE(console->外形框1->accessibleDescription(), english);
    clickLanguage(console.window.get());
    QCOMPARE(console->外形框1->toolTip(), chinese);
}

void TestTranslation::remarksAreShownTranslatedAndKeptInChinese()
{
    Console console;
    QVERIFY(console.ready());
    renderTable(console);
    RegisterList* list = console->超级列表框1;
    // Rows are numbered like the register addresses: 001BH is 27, and 0029H in the last row is 41.
    QCOMPARE(list->topLevelItem(27)->text(4), QStringLiteral("地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式"));
    clickLanguage(console.window.get());
    QCOMPARE(list->topLevelItem(27)->text(4), QStringLiteral("Address:001BH Output: 0:HEX mode, 1:TXT mode, 2:Modbus mode"));
    QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("Address:0000H Device address (ID) of this meter"));
    QCOMPARE(list->topLevelItem(41)->text(4), QStringLiteral("Address:0029H"));
    // The table the logic reads keeps the register map's own texts.
    QCOMPARE(QString::fromStdString(list->getCellText(27, 4)),
             QStringLiteral("地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式"));
    // A reading in English shows English remarks, and an unchanged one does not rewrite them.
    renderTable(console, {1, 0, 0x0101, 999});
    // This comes after a second reading taken in English. Its fourth value, 999, is a count of
    // tenths and shows in row 3 as 99.9V.
    QCOMPARE(list->topLevelItem(27)->text(4), QStringLiteral("Address:001BH Output: 0:HEX mode, 1:TXT mode, 2:Modbus mode"));
    // Numbers with units that read the same in English stay as rendered.
    QCOMPARE(list->topLevelItem(3)->text(1), QStringLiteral("99.9V"));
}

void TestTranslation::valuesShowEnglishUnitsAndKeepTheirChinese()
{
    Console console;
    QVERIFY(console.ready());
    // One value per row; those not set below stay 0. The ones set are the registers whose
    // rendering has Chinese units.
    std::vector<int> registers(42, 0);
    registers[0] = 1;
    registers[20] = 125;
    registers[21] = 10;
    registers[34] = 3;
    // Two values in one register: the high byte 0x15 is 21, for the year 2021, and the low byte 9
    // is the month.
    registers[38] = 0x1509;
    // Again by bytes: 0x1C is 28, the day, and the low byte 3 is the number behind it.
    registers[39] = 0x1C03;
    renderTable(console, registers);
    RegisterList* list = console->超级列表框1;
    // Pairs of row and shown text. The same rows stand in the English list below, so a row added
    // to one belongs in the other too.
    const QList<QPair<int, QString>> chinese{{20, "2分5秒"}, {21, "0分10秒"}, {34, "00003次"}, {38, "2021年9月"}, {39, "28日:3"}};
    const QList<QPair<int, QString>> english{
        {20, "2 min 5 s"}, {21, "0 min 10 s"}, {34, "3 times"}, {38, "2021-09"}, {39, "day 28 #3"}};
    for (const auto& [row, text] : chinese)
        QCOMPARE(list->topLevelItem(row)->text(1), text);

    clickLanguage(console.window.get());
    for (const auto& [row, text] : english) {
        QCOMPARE(list->topLevelItem(row)->text(1), text);
        // The whole text is in sight, not cut to "...".
        QVERIFY2(list->cellWidthFor(text) <= list->columnWidth(1), qPrintable(text));
    }
    // So is the widest each register can show, without widening the column
    // the Chinese texts were fitted to (the remarks would leave the window).
    for (int r = 0; r < 42; ++r) {
        // 0xFFFF is the largest raw value a register can hold. For a time in seconds, 65535 comes
        // to 1092 minutes and 15 seconds, the longest text of that kind.
        const QString widest = QString::fromStdString(englishValueText(r, 0xFFFF));
        QVERIFY2(list->cellWidthFor(widest) <= list->columnWidth(1), qPrintable(widest));
    }
    // The table the log, the backup and the editing read keeps the rendering's texts.
    for (const auto& [row, text] : chinese)
        QCOMPARE(QString::fromStdString(list->getCellText(row, 1)), text);

    // A reading in English is shown in English at once.
    registers[21] = 61;
    // 61 seconds, one minute and one second. Only register 21 has changed since the last reading.
    renderTable(console, registers);
    QCOMPARE(list->topLevelItem(21)->text(1), QStringLiteral("1 min 1 s"));
    QCOMPARE(QString::fromStdString(list->getCellText(21, 1)), QStringLiteral("1分1秒"));

    clickLanguage(console.window.get());
    QCOMPARE(list->topLevelItem(21)->text(1), QStringLiteral("1分1秒"));
    // Row 21 is left out because it now shows 61 seconds and no longer the 10 seconds of the list;
    // it was compared just before.
    for (const auto& [row, text] : chinese)
        if (row != 21)
            QCOMPARE(list->topLevelItem(row)->text(1), text);
}

// Qt's own dialogs speak the window's language: the file dialog's labels and
// the standard buttons, with Qt's Chinese translation in the Chinese window.
void TestTranslation::qtOwnTextsFollowTheLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Chinese") << false << QStringLiteral("查找范围：") << QStringLiteral("文件名称(&N)：")
                             << QStringLiteral("取消");
    QTest::newRow("English") << true << QStringLiteral("Look in:") << QStringLiteral("File &name:")
                             << QStringLiteral("Cancel");
}

void TestTranslation::qtOwnTextsFollowTheLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, lookIn);
    QFETCH(QString, fileName);
    QFETCH(QString, cancel);
    Console console;
    QVERIFY(console.ready());
    // Switched there and back, so the translation follows a switch, not only the start.
    clickLanguage(console.window.get());
    // The first click always leads to English, so the Chinese row needs the second one. Either way
    // the language checked came from a switch made while the program ran.
    if (!english)
        clickLanguage(console.window.get());
    QCOMPARE(Language::isEnglish(), english);
    QCOMPARE(Language::qtTextsChinese(), !english);

    QFileDialog dialog(console.window.get());
    // A dialog drawn by the platform has no Qt labels or buttons to search, and its texts do not
    // come from Qt's translation. The option must be set before the children are looked up.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    QVERIFY2(labels.contains(lookIn), qPrintable(labels.join(QLatin1Char('|'))));
    QVERIFY2(labels.contains(fileName), qPrintable(labels.join(QLatin1Char('|'))));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    // button() returns null when the box has no such button, so this has to come before its text
    // is read.
    QVERIFY(buttons->button(QDialogButtonBox::Cancel));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), cancel);
}

void TestTranslation::remarkTableMatchesTheRegisterMap()
{
    // The register map holds all remarks in one string with "//" between them; the pieces are
    // compared with the list of texts to translate.
    const std::vector<std::string> remarks = ConversionRules::splitText(RegisterMapTexts::remarks, "//");
    // Must come before the loop, which uses one index for both lists. As they are compared place
    // by place, a remark changed, added or moved in only one of them fails.
    QCOMPARE(remarks.size(), RemarkTranslations::sources.size());
    for (std::size_t n = 0; n < remarks.size(); ++n)
        QCOMPARE(QString::fromStdString(remarks[n]), QString::fromUtf8(RemarkTranslations::sources[n]));
}

void TestTranslation::everyTextOfTheEnglishWindowIsEnglish()
{
    TemporaryConfig::reset({{"ports/COM1", "/dev/nonexistent-meter"}, {"language", "en"}});
    Console console;
    QVERIFY(console.ready());
    // A table with the Chinese data texts a meter can produce, and a fault on the lamp.
    renderTable(console, {1, 0, 0x0101, 1234, 567, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 125, 61, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x1507, 0x0102});
    // The failed connect puts the fault text into the lamp's tooltip, which shownTexts() then
    // gathers with the rest.
    click(console->联机按钮);
    for (const auto& [where, text] : shownTexts(console.window.get())) {
        // The language button names Chinese in Chinese.
        if (where == QStringLiteral("languageButton") || where == QStringLiteral("languageButton name"))
            continue;
        // Stricter than faultsOf(): register values are not excused here, because the list shows
        // them with English units.
        QVERIFY2(!hasChinese(text), qPrintable(where + QStringLiteral(": ") + text));
    }
    QCOMPARE(console->languageButton->text(), QStringLiteral("中文"));
}

void TestTranslation::noShownTextIsEmpty_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("zh") << false;
    QTest::newRow("en") << true;
}

void TestTranslation::noShownTextIsEmpty()
{
    QFETCH(bool, english);
    // The language is stored for both rows, so the Chinese row does not depend on the default.
    TemporaryConfig::reset({{"language", english ? "en" : "zh"}});
    Console console;
    QVERIFY(console.ready());
    QVERIFY(!console->windowTitle().isEmpty());
    for (QWidget* w : shownWidgets(console.window.get())) {
        // The status note is empty while there is nothing to note.
        if (auto* label = qobject_cast<QLabel*>(w); label && label != console->statusNote)
            QVERIFY2(!label->text().trimmed().isEmpty(), qPrintable(w->objectName()));
        // Every kind of button counts, check boxes and tool buttons included. Spaces alone are
        // treated as empty.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            QVERIFY2(!button->text().trimmed().isEmpty(), qPrintable(w->objectName()));
    }
    for (int c = 0; c < 5; ++c)
        QVERIFY(!console->超级列表框1->headerItem()->text(c).isEmpty());
}

// lrelease compiles a translation marked unfinished into the program all the
// same, and arg() fills every placeholder the translation holds: a text with a
// placeholder missing or repeated shows wrong in English.
void TestTranslation::everyTranslationIsFinishedWithItsPlaceholders()
{
    // The path of the translation source comes from the build as a macro. The source is read, not
    // the compiled file, since the source says whether a translation is finished.
    QFile file(QStringLiteral(METERHOST_TS_FILE));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // Matches %1 as well as %L1, the form that formats a number by locale; the two count as
    // different placeholders.
    const QRegularExpression placeholder(QStringLiteral("%L?\\d"));
    const auto placeholders = [&](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& m : placeholder.globalMatch(text))
            found << m.captured();
        // Sorted because a translation may change the word order: "%2 of %1" has the same
        // placeholders as "%1 of %2". Repeats are kept, so a second %1 still makes a difference.
        found.sort();
        return found;
    };
    QXmlStreamReader xml(&file);
    // The reader only moves forward, so the last context and source are remembered until the
    // translation that belongs to them arrives.
    QString context;
    QString source;
    // Counted to prove that the loop met real entries: a file with no translations in it would
    // fail no check inside the loop.
    int messages = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString where = context + QStringLiteral(": ") + source;
            // The attributes must be read before readElementText(), which moves the reader on to
            // the closing tag. A finished entry has no type attribute, so any value in it, such as
            // "unfinished", fails.
            QVERIFY2(xml.attributes().value(QLatin1String("type")).isEmpty(), qPrintable(where));
            const QString translation = xml.readElementText();
            QVERIFY2(!translation.isEmpty(), qPrintable(where));
            QVERIFY2(placeholders(translation) == placeholders(source), qPrintable(where + QStringLiteral(" -> ") + translation));
            ++messages;
        }
    }
    // atEnd() is also true after an error, so a malformed file would end the loop early and leave
    // the rest unchecked.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 100);
}

void TestTranslation::presentPortsInEnglish()
{
    TemporaryConfig::reset({{"language", "en"}});
    Console console;
    QVERIFY(console.ready());
    QTemporaryDir dir;
    // A settings file of its own in a temporary folder, so that no COM numbers are assigned in it.
    // The folder is declared first and so outlives the settings object that may still write to it.
    QSettings settings(dir.filePath(QStringLiteral("ports.ini")), QSettings::IniFormat);
    // A device no COM number leads to by default.
    PresentPort adapter;
    adapter.systemLocation = QStringLiteral("/dev/ttyACM9");
    // Both paths are equal, and the expected text names the device only once.
    adapter.stablePath = adapter.systemLocation;
    adapter.description = QStringLiteral("USB Serial");
    adapter.manufacturer = QStringLiteral("Acme");
    // Ports and settings are both passed in, so the wording can be tested without a serial adapter
    // in the computer.
    QCOMPARE(PortDiscovery::presentPortsText({adapter}, settings),
             QStringLiteral("Serial ports of this computer:\n/dev/ttyACM9 (USB Serial, Acme): no COM number leads to it"));
}

void TestTranslation::everyWindowInEitherLanguageAndAfterASwitch_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh, then en") << "zh";
    QTest::newRow("en, then zh") << "en";
}

void TestTranslation::everyWindowInEitherLanguageAndAfterASwitch()
{
    QFETCH(QString, language);
    ToolWindowsRun run(language);
    run.openAll();
    // Checks that fail inside openAll() end only that call, so the test must stop itself here.
    if (QTest::currentTestFailed())
        return;
    const auto windows = [&] { return QList<QWidget*>{run.mainWindow()} + run.windows(); };
    // The main window and each named tool window must be there. A window that failed to open would
    // show no faults and go unnoticed.
    QCOMPARE(windows().size(), 1 + toolWindowNames().size());

    // Follows the language expected by the test and is turned round after the switch, so that the
    // program's own state can be compared with it.
    bool english = language == QLatin1String("en");
    QStringList faults = faultsOf(windows(), english);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("opened in %1:\n").arg(language) + faults.join(QLatin1Char('\n'))));

    switchLanguage(run.mainWindow());
    english = !english;
    QCOMPARE(Language::isEnglish(), english);
    // The same open windows are examined again without being reopened, which shows whether texts
    // set at opening follow a later switch.
    faults = faultsOf(windows(), english);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("switched from %1:\n").arg(language) + faults.join(QLatin1Char('\n'))));
}

void TestTranslation::registerNamesOfTheTrafficLinesInEnglish()
{
    // No window is needed, as the names come from a static function that asks for the current
    // language on each call.
    QVERIFY(Language::setEnglish(true));
    // Each register's name as a write request's line gives it: English, or
    // none where the register has no name.
    for (int r = 0; r < 42; ++r) {
        const QString name = FrameDescription::registerName(r);
        QVERIFY2(!hasChinese(name), qPrintable(QStringLiteral("%1: %2").arg(r).arg(name)));
    }
    QCOMPARE(FrameDescription::registerName(12), QStringLiteral("Voltage upper limit"));
    QCOMPARE(FrameDescription::registerName(27), QStringLiteral("Output mode"));
    // A register without a name gives an empty text, which also passes the check for Chinese
    // above, so it is asserted separately.
    QCOMPARE(FrameDescription::registerName(18), QString());
    QVERIFY(Language::setEnglish(false));
    QCOMPARE(FrameDescription::registerName(12), QStringLiteral("电压上限值"));
}

void TestTranslation::notesAlreadyShownFollowTheSwitch_data()
{
    // The note column selects the branch in the test that brings the note about; zh and en are
    // parts the shown text must contain.
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::newRow("refused edit") << "refused edit" << "第 3 行未写入：“abc”不是整数"
                                  << "Row 3 not written: \"abc\" is not a whole number";
    QTest::newRow("clamped edit") << "clamped edit" << "第 27 行：9 超出范围，已写入 5" << "Row 27: 9 is out of range, 5 written";
    // The expected text stops before the file name, which the test does not fix; the comparison is
    // by contains() for that reason.
    QTest::newRow("settings file repaired") << "settings file repaired" << "设置文件有无法读取的内容，原文件已另存为 "
                                            << "The settings file had unreadable content; the original was kept as ";
    QTest::newRow("log folder refused") << "log folder refused" << "无法创建记录文件夹" << "Cannot create the log folder";
    QTest::newRow("traffic saved") << "traffic saved" << "已保存：" << "Saved: ";
}

// Notes the window made before the switch, from facts it keeps: each is
// worded again in the new language.
void TestTranslation::notesAlreadyShownFollowTheSwitch()
{
    QFETCH(QString, note);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    QTemporaryDir folder;
    // Holds the file that blocks the log folder and the saved traffic, and removes them when the
    // row ends.
    QVERIFY(folder.isValid());
    if (note == QLatin1String("settings file repaired")) {
        QFile conf(config_->confFile());
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The last line is a control character followed by a word, which is no valid setting. It
        // has to be written before the Console is built, as the file is read at the start.
        conf.write("[General]\nlanguage=zh\n\x01stray\n");
        conf.close();
    } else if (note == QLatin1String("log folder refused")) {
        // An ordinary file takes the place of a folder in the path, so "a-file/logs" cannot be
        // created, whatever rights the test runs with.
        QFile plain(folder.filePath(QStringLiteral("a-file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        TemporaryConfig::reset({{"logFolder", folder.filePath(QStringLiteral("a-file/logs"))}});
    }
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    // Reads the note afresh on each call, so the same function serves before and after the
    // switches. Every row needs a branch that sets it, since calling an empty std::function
    // throws.
    std::function<QString()> shown;
    if (note.endsWith(QLatin1String("edit"))) {
        renderTable(console);
        const int row = note.startsWith(QLatin1String("refused")) ? 3 : 27;
        // Column 0 is the decimal column, where a value is edited. "abc" in row 3 is refused; 9 in
        // row 27 is a number but above the limit and is written as 5.
        w->超级列表框1->setCellText(row, 0, row == 3 ? "abc" : "9");
        // Sets the state an edit in progress leaves behind, so that commitEdit() can be called
        // directly, without an editor or key presses. The cell text has to be in place before that
        // call.
        console.state.editRow = row;
        console.state.editPending = 1;
        w->commitEdit();
        shown = [w] { return w->statusNote->text(); };
    } else if (note == QLatin1String("settings file repaired")) {
        shown = [w] { return w->外形框1->toolTip(); };
    } else if (note == QLatin1String("log folder refused")) {
        w->logControls->check->setChecked(true);
        // The box does not stay ticked when the folder cannot be made; the reason is left in the
        // label's accessible name, which is read below.
        QVERIFY(!w->logControls->check->isChecked());
        shown = [w] { return w->logControls->label->accessibleName(); };
    } else if (note == QLatin1String("traffic saved")) {
        w->linkMonitor->button()->click();
        // The traffic window is found as a child of the main window and by name, so it can only be
        // looked up after the click that opens it.
        auto* monitor = w->findChild<MonitorWindow*>(QStringLiteral("monitorWindow"));
        QVERIFY(monitor);
        monitor->saveButton->click();
        // The save dialog may open only after the click has returned, so the check is repeated
        // until it is found. The assignment inside the macro keeps the pointer for the lines
        // below.
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = monitor->findChild<QFileDialog*>(QStringLiteral("saveTrafficDialog"))));
        dialog->selectFile(folder.filePath(QStringLiteral("traffic.txt")));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class is allowed and, being virtual, still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
        QTRY_VERIFY(QFile::exists(folder.filePath(QStringLiteral("traffic.txt"))));
        shown = [monitor] { return monitor->saveNote->text(); };
    }
    QVERIFY2(shown().contains(zh), qPrintable(shown()));
    // Nothing is done again between the checks: the edit, the connection or the save happened
    // once, so the new wording can only come from what was kept about it.
    clickLanguage(w);
    QVERIFY2(shown().contains(en), qPrintable(shown()));
    QVERIFY2(!hasChinese(shown()), qPrintable(shown()));
    // Back to Chinese, to show that the note can be worded again more than once and does not stay
    // in English.
    clickLanguage(w);
    QVERIFY2(shown().contains(zh), qPrintable(shown()));
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
