/*
 * Opens the main window and the tool windows and measures their texts against the room the widgets
 * leave for them, in Chinese, in English and after a switch from one to the other. A test stores
 * the language first, then builds the window, then switches if its row says so, and only then
 * measures, because the window reads its language from the settings. The helpers ask the widget's
 * own style for the text rectangle, so frames, tick boxes and padding are taken off the same way
 * as in painting. Tests of the main window stop at the first misfit; the test over all windows
 * gathers misfits as lines of text and reports them together.
 */
#include "toolwindows.h"
#include "windowwalk.h"

#include "console/lampwidget.h"
#include "texts/remarktranslations.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QTableView>
#include <QStyleOptionViewItem>

#include <cmath>

// Qt Test calls the private slots in order of declaration; a slot ending in _data supplies the
// rows for the slot of the same name. init() and cleanup() run around each row, not just around
// each function, so no row sees the settings or the language of the one before.
class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void secondsBoxCoversNoCaption_data();
    void secondsBoxCoversNoCaption();
    void valueColumnShowsWidestValues_data();
    void valueColumnShowsWidestValues();
    void remarksFitTheirColumn_data();
    void remarksFitTheirColumn();
    void topRowStaysInTheWindow_data();
    void topRowStaysInTheWindow();
    void everyWindowInEitherLanguageAndAfterASwitch_data();
    void everyWindowInEitherLanguageAndAfterASwitch();

private:
    // Made once in initTestCase() and held until the test object goes. The resets between rows are
    // static calls and do not replace it.
    std::unique_ptr<TemporaryConfig> config_;
};

namespace {

// The language the window opens in, and whether it is then switched once.
void addLanguages()
{
    // QFETCH looks these columns up by name and type, so both must agree with the tests that call
    // addLanguages().
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("switched");
    QTest::newRow("zh") << "zh" << false;
    QTest::newRow("en") << "en" << false;
    // The language column names the language before the switch, so this row is measured in English
    // and the next one in Chinese.
    QTest::newRow("zh switched to en") << "zh" << true;
    QTest::newRow("en switched to zh") << "en" << true;
}

// The cell text a list item view draws without eliding, at this column width.
bool cellFits(const QTreeWidget* list, const QString& text, int width)
{
    // Qt's item views keep the focus frame margin plus one pixel free on either side of a cell's
    // text. With a frame margin of 2 that is 3 pixels a side, so a column of 100 has 94 for text.
    // Without this allowance a text could pass here and still be drawn with "...".
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->fontMetrics().horizontalAdvance(text) <= width - 2 * margin;
}

// Columns of an image holding a pixel clearly darker than the background.
QList<bool> inkColumns(const QImage& image)
{
    // The top right pixel stands for the background, so the image must not be empty and nothing
    // may be drawn in that corner. The difference is signed: on a white background (grey 255) a
    // pixel counts as ink below grey 175, which leaves out the faint edges of smoothed letters,
    // and pixels lighter than the background do not count.
    const QRgb background = image.pixel(image.width() - 1, 0);
    QList<bool> ink(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(background) - qGray(image.pixel(x, y)) > 80)
                ink[x] = true;
    return ink;
}

// The size a label's text takes in its font: plain or rich, on one line or
// wrapped at width.
QSize labelTextSize(const QLabel* label, int width)
{
    const QString text = label->text();
    // The same decision a QLabel takes for AutoText. Measuring markup as plain text would count
    // its tags as drawn characters.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A QTextDocument has a margin of its own by default, which would be added on all sides
        // and make the text seem larger than the label draws it.
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap())
            document.setTextWidth(width);
        // Sizes come as fractions and are rounded up, since a text 80.2 pixels wide needs 81.
        // Without wrapping no text width was set, and idealWidth() gives the width the lines
        // really use.
        return {int(std::ceil(label->wordWrap() ? document.size().width() : document.idealWidth())),
                int(std::ceil(document.size().height()))};
    }
    const QFontMetrics metrics(label->font());
    // Horizontal alignment only: centring in the tall rectangle would round the height up.
    // A label with a buddy draws its "&N" as an underlined "N", as measured here.
    const int flags = int(label->alignment() & Qt::AlignHorizontal_Mask) | (label->wordWrap() ? Qt::TextWordWrap : 0)
                      | (label->buddy() ? Qt::TextShowMnemonic : 0);
    // The rectangle is far larger than a label could be, so it sets no limit of its own: an
    // unwrapped text gets its natural width and a wrapped one is bound by width alone. Alignment
    // may move the result inside the rectangle, but only its size is used.
    return metrics.boundingRect(QRect(0, 0, label->wordWrap() ? width : 100000, 100000), flags, text).size();
}

// Each caption, label and header text of a window that does not fit its place.
// The cells of a tool window's lists and tables whose text the view cannot
// show whole (wrapped where the view wraps) and whose tooltip does not hold it.
// Scrolled-away cells count too: each is measured in its own rectangle.
QStringList cellMisfits(QWidget* window)
{
    // Goes through the rows directly under the view's root index; children of those rows are not
    // visited. A fault line names the window class, the view, the cell, and the size needed
    // against the size there.
    QStringList faults;
    for (QWidget* w : shownWidgets(window)) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view || !view->model())
            continue;
        const QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        // The same text margin as in cellFits(), here for whichever item view is being measured.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QFontMetrics metrics(view->font());
        for (int row = 0; row < model->rowCount(root); ++row) {
            for (int column = 0; column < model->columnCount(root); ++column) {
                const QModelIndex index = model->index(row, column, root);
                const QString text = index.data(Qt::DisplayRole).toString();
                // An empty rectangle means that the view gives the cell no place, as with a hidden
                // column, so there is nothing to fit and the cell is passed over below.
                const QRect rect = view->visualRect(index);
                // A cell may be cut where its tooltip holds it whole (a traffic
                // line's description in a narrow window).
                if (text.isEmpty() || rect.isEmpty() || index.data(Qt::ToolTipRole).toString() == text)
                    continue;
                // Room left of the text for a tick box or an icon.
                int left = 0;
                // With a margin of 3 and a tick box 16 wide, left becomes 19 and the text starts
                // 22 pixels into the cell. The role is valid for an unticked box too, which takes
                // the same room.
                if (index.data(Qt::CheckStateRole).isValid())
                    left += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + margin;
                const QRect room = rect.adjusted(margin + left, 0, -margin, 0);
                const auto* table = qobject_cast<const QTableView*>(view);
                // Only a table with word wrap on may use several lines, and then the height
                // decides as well. Other views are measured on one line, where a line break in the
                // text counts as a space.
                const int flags = table && table->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
                const QRect need = metrics.boundingRect(room, flags, text);
                if (need.width() > room.width() || need.height() > room.height())
                    faults << QStringLiteral("%1/%2 (%3, %4): \"%5\" needs %6x%7, has %8x%9")
                                  .arg(QString::fromLatin1(window->metaObject()->className()), view->objectName())
                                  .arg(row).arg(column).arg(text)
                                  .arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
            }
        }
    }
    return faults;
}

// Covers labels, push buttons, check boxes, group box titles and horizontal headers; other widgets
// are passed over without a report. It returns faults instead of asserting, so that one run can
// show them all, and an empty list means that nothing measured was too large.
QStringList misfits(QWidget* window)
{
    QStringList faults;
    const auto report = [&](QWidget* w, const QString& what) {
        // A header goes by its view's name.
        const QString name = w->objectName().isEmpty() && w->parentWidget() ? w->parentWidget()->objectName()
                                                                             : w->objectName();
        faults << QStringLiteral("%1/%2: %3").arg(QString::fromLatin1(window->metaObject()->className()), name, what);
    };
    for (QWidget* w : shownWidgets(window)) {
        // Taken anew for each widget, since a widget may have a font of its own.
        const QFontMetrics metrics(w->font());
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull() && !label->text().isEmpty()) {
            // A label's margin lies inside its contents rectangle, which only takes off the frame:
            // with a margin of 2, contents of 100 by 20 leave 96 by 16 for the text.
            const int margin = label->margin();
            const QRect contents = label->contentsRect().adjusted(margin, margin, -margin, -margin);
            const QSize text = labelTextSize(label, contents.width());
            if (text.width() > contents.width() || text.height() > contents.height())
                report(w, QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
                              .arg(label->text()).arg(text.width()).arg(text.height())
                              .arg(contents.width()).arg(contents.height()));
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The style needs the button's size, state and font from initFrom() to compute the
            // rectangle inside the bevel. The text is measured as stored, so a "&" marking a
            // shortcut counts as a drawn character and the check is slightly stricter than the
            // painting.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            if (metrics.horizontalAdvance(button->text()) > contents.width())
                report(w, QStringLiteral("\"%1\" wider than %2").arg(button->text()).arg(contents.width()));
        } else if (auto* box = qobject_cast<QCheckBox*>(w); box && !qobject_cast<SentenceCheckBox*>(w)) {
            // A SentenceCheckBox does not get here: the condition above keeps its caption from
            // being measured against the contents rectangle of an ordinary check box.
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            if (metrics.horizontalAdvance(box->text()) > contents.width())
                report(w, QStringLiteral("\"%1\" wider than %2").arg(box->text()).arg(contents.width()));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            // The style lays out the title from the sub-controls named here, so the label has to
            // be among them before its rectangle is asked for.
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            // right() is the last pixel inside the rectangle: in a box 200 wide a title may end at
            // 199 but not at 200. The second half catches a title the style has squeezed into a
            // rectangle narrower than its text.
            if (title.right() >= group->width() || metrics.horizontalAdvance(group->title()) > title.width())
                report(w, QStringLiteral("title \"%1\" does not fit").arg(group->title()));
        } else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal) {
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // c is the logical index, which the header's size and hidden state and the model's
            // header data all use, so sections moved by the user are still matched with their own
            // text. A hidden section has size 0 and would be reported for any text if it were not
            // skipped.
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QString text = header->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                // The margin is needed on both sides: a text of 60 with a margin of 4 needs a
                // section of at least 68.
                if (header->fontMetrics().horizontalAdvance(text) + 2 * margin > header->sectionSize(c))
                    report(w, QStringLiteral("header \"%1\" wider than %2").arg(text).arg(header->sectionSize(c)));
            }
        }
    }
    return faults;
}

} // namespace

void TestTextFit::initTestCase()
{
    // If this check fails, Qt Test runs none of the test functions, so none of them works without
    // its temporary settings.
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestTextFit::init()
{
    // Empties the settings before every row. Tests that need a stored language call reset() again
    // with it before they build the window.
    TemporaryConfig::reset();
}

void TestTextFit::cleanup()
{
    // The language belongs to the process and not to a window, so a row that ended in English
    // would otherwise hand it on. Qt Test calls this after a failed row as well.
    Language::setEnglish(false);
}

void TestTextFit::textsFitTheirControls_data()
{
    addLanguages();
}

void TestTextFit::textsFitTheirControls()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);
    TemporaryConfig::reset({{"language", language}});
    Console console;
    QVERIFY(console.ready());
    if (switched)
        clickLanguage(console.window.get());
    // Counts the widgets really measured, so that the test cannot pass by finding no widgets to
    // look at.
    int checked = 0;
    for (QWidget* w : shownWidgets(console.window.get())) {
        const QFontMetrics metrics(w->font());
        const QString name = w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // These are the label's own coordinates. The text rectangle made from them is moved by
            // the label's position before it meets the siblings: text at 0 to 39 in a label at x
            // 100 becomes 100 to 139 in the parent.
            const QRect contents = label->contentsRect();
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= contents.width(), qPrintable(name));
            QVERIFY2(metrics.height() <= contents.height(), qPrintable(name));
            // Nothing beside the label covers its text.
            const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                                   QSize(metrics.horizontalAdvance(label->text()), metrics.height()),
                                                   contents)
                                   .translated(label->pos());
            // Direct children only, because geometry() is relative to a widget's parent and just
            // the siblings share the label's. Hidden siblings cover nothing and are skipped.
            for (QWidget* sibling : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (sibling != label && sibling->isVisible())
                    QVERIFY2(!sibling->geometry().intersects(text),
                             qPrintable(name + QStringLiteral(" under ") + sibling->objectName()));
            ++checked;
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            QVERIFY2(metrics.horizontalAdvance(button->text()) <= contents.width(), qPrintable(name));
            ++checked;
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            // A tool button's size hint already includes the style's padding around the text, so
            // it is compared with the whole width and not with an inner rectangle.
            QVERIFY2(tool->sizeHint().width() <= tool->width(), qPrintable(name));
            ++checked;
        } else if (auto* box = qobject_cast<QCheckBox*>(w); box && !qobject_cast<SentenceCheckBox*>(w)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            QVERIFY2(metrics.horizontalAdvance(box->text()) <= contents.width(), qPrintable(name));
            ++checked;
        }
    }
    // The labels, the three buttons and the language button at least.
    QVERIFY(checked >= 6);

    // Column titles are painted by the header and are not widgets with a text of their own, so the
    // loop above does not reach them.
    QHeaderView* header = console->超级列表框1->header();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < header->count(); ++c) {
        const QString text = console->超级列表框1->headerItem()->text(c);
        QVERIFY2(header->fontMetrics().horizontalAdvance(text) + 2 * margin <= header->sectionSize(c), qPrintable(text));
    }
}

void TestTextFit::secondsBoxCoversNoCaption_data()
{
    addLanguages();
}

void TestTextFit::secondsBoxCoversNoCaption()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);
    TemporaryConfig::reset({{"language", language}});
    Console console;
    QVERIFY(console.ready());
    if (switched)
        clickLanguage(console.window.get());
    QCheckBox* box = console->自动读取选择框;
    QLineEdit* seconds = console->隔几秒;
    // childAt() returns the topmost child at a point, so this proves that the seconds box lies
    // above the check box and gets the clicks there.
    QCOMPARE(console->childAt(seconds->geometry().center()), static_cast<QWidget*>(seconds));
    // The check box alone, as it paints its caption: no ink under the seconds
    // box, the caption's ink on both sides of it, and none past its own edge.
    const QImage image = box->grab().toImage().scaled(box->size());
    // The grab was scaled back to the widget's size, so one column is one widget pixel: at a
    // device pixel ratio of 2 a box 200 wide is grabbed 400 wide. Unscaled, the columns could not
    // be compared with the positions below.
    const QList<bool> ink = inkColumns(image);
    // Both positions are taken relative to the check box. With the check box at 600 and a seconds
    // box 30 wide at 690, the covered columns are 90 to 119, both ends included.
    const int boxLeft = seconds->x() - box->x();
    const int boxRight = seconds->geometry().right() - box->x();
    QStyleOptionButton option;
    option.initFrom(box);
    // Where the caption starts. Ink to the left of it belongs to the tick box and must not count
    // as caption in front of the seconds box.
    const int captionLeft = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).left();
    bool before = false;
    bool after = false;
    for (int x = 0; x < ink.size(); ++x) {
        if (!ink[x])
            continue;
        QVERIFY2(x < boxLeft || x > boxRight, qPrintable(QStringLiteral("caption ink at %1 under the box %2..%3")
                                                              .arg(x).arg(boxLeft).arg(boxRight)));
        before = before || (x >= captionLeft && x < boxLeft);
        after = after || x > boxRight;
    }
    // Both flags are needed: a caption that was not painted at all would leave no ink under the
    // seconds box and pass the loop.
    QVERIFY(before);
    QVERIFY(after);
    // Nothing of the caption is drawn at the very edge, where it would be cut off.
    QVERIFY(!ink.last());
    QVERIFY(seconds->geometry().right() < box->geometry().right());
}

void TestTextFit::valueColumnShowsWidestValues_data()
{
    QTest::addColumn<QString>("text");
    // Register 24 at 100.0 A and at its largest raw value, register 26 at its
    // largest, register 38 at its largest, 21 at its largest, 5 negative at its largest.
    QTest::newRow("75mV100.0A") << "75mV100.0A";
    // The raw maximum 65535 in tenths gives 6553.5; the next row has the same maximum in
    // hundredths, 655.35.
    QTest::newRow("75mV6553.5A") << "75mV6553.5A";
    QTest::newRow("1A+655.35mV") << "1A+655.35mV";
    // Two bytes of 255 each, the higher one put after "20" as the year and the lower one as the
    // month.
    QTest::newRow("20255年255月") << "20255年255月";
    // 65535 seconds are 1092 minutes (65520 seconds) and 15 seconds.
    QTest::newRow("1092分15秒") << "1092分15秒";
    QTest::newRow("-6143.9℃") << "-6143.9℃";
    QTest::newRow("+654.35A") << "+654.35A";
}

void TestTextFit::valueColumnShowsWidestValues()
{
    QFETCH(QString, text);
    Console console;
    QVERIFY(console.ready());
    const QTreeWidget* list = console->超级列表框1;
    // Column 1 holds the values. The width is bounded from both sides: each row's text must fit,
    // and a text two digits longer than "75mV6553.5A" must not, so widening the column beyond that
    // fails too. The message shows the width found.
    QVERIFY2(cellFits(list, text, list->columnWidth(1)), qPrintable(QString::number(list->columnWidth(1))));
    // Widened no further than the widest of them needs.
    QVERIFY(!cellFits(list, QStringLiteral("75mV6553.5A") + QStringLiteral("00"), list->columnWidth(1)));
}

void TestTextFit::remarksFitTheirColumn_data()
{
    addLanguages();
}

void TestTextFit::remarksFitTheirColumn()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);
    TemporaryConfig::reset({{"language", language}});
    Console console;
    QVERIFY(console.ready());
    // The rows are filled before the switch, so the remarks measured after it are ones that were
    // already shown and had to be changed in place.
    renderTable(console);
    if (switched)
        clickLanguage(console.window.get());
    const QTreeWidget* list = console->超级列表框1;
    // Checked first, because the loop below takes items by row number and uses them without a null
    // check.
    QCOMPARE(list->topLevelItemCount(), 42);
    // Each remark whole in its column, and in view without scrolling sideways.
    const int visible = list->viewport()->width() - list->header()->sectionViewportPosition(4);
    // The column's width alone is not enough, since a wide column may run out of the window. With
    // a viewport of 800 and the column starting at 450, only 350 pixels are in view, and the
    // remark must fit into those as well.
    for (int r = 0; r < 42; ++r) {
        const QString remark = list->topLevelItem(r)->text(4);
        QVERIFY2(cellFits(list, remark, list->columnWidth(4)), qPrintable(remark));
        QVERIFY2(cellFits(list, remark, visible), qPrintable(QStringLiteral("%1 px in view: %2").arg(visible).arg(remark)));
    }
}

void TestTextFit::topRowStaysInTheWindow_data()
{
    addLanguages();
}

void TestTextFit::topRowStaysInTheWindow()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);
    TemporaryConfig::reset({{"language", language}});
    Console console;
    QVERIFY(console.ready());
    if (switched)
        clickLanguage(console.window.get());
    // Left to right as placed, none overlapping the next, all inside the window.
    QList<QWidget*> row;
    // The order of this list is the order on screen. Each widget is compared only with the one
    // before it, so a new widget in the row belongs at its place from left to right.
    row << console->串口号 << console->设备ID << console->波特率 << console->外形框1 << console->联机按钮 << console->串口模式切换
        << console->自动读取选择框 << console->读取数据;
    for (qsizetype i = 1; i < row.size(); ++i)
        QVERIFY2(row[i - 1]->geometry().right() < row[i]->x(), qPrintable(row[i]->objectName()));
    QVERIFY(row.last()->geometry().right() < console->width());
    // The seconds box lies within the check box's area and would break the comparison of
    // neighbours, so it is not in the list and is checked against the read button by itself.
    QVERIFY(console->隔几秒->geometry().right() < console->读取数据->x());
}

void TestTextFit::everyWindowInEitherLanguageAndAfterASwitch_data()
{
    // No "switched" column here: the test measures before and after a switch in a single run, so
    // two rows cover both languages and both directions.
    QTest::addColumn<QString>("language");
    QTest::newRow("zh, then en") << "zh";
    QTest::newRow("en, then zh") << "en";
}

void TestTextFit::everyWindowInEitherLanguageAndAfterASwitch()
{
    QFETCH(QString, language);
    ToolWindowsRun run(language);
    run.openAll();
    // A failed check inside a helper only leaves that helper, so the test has to ask and stop
    // itself before it measures windows that may not have opened.
    if (QTest::currentTestFailed())
        return;
    // Collects anew on every call, from the windows as they are then. Cells are measured in the
    // tool windows only; the main window's list has its own tests for values and remarks.
    const auto faults = [&] {
        QStringList all;
        for (QWidget* window : QList<QWidget*>{run.mainWindow()} + run.windows())
            all << misfits(window);
        for (QWidget* window : run.windows())
            all << cellMisfits(window);
        return all.join(QLatin1Char('\n'));
    };
    // Texts change as readings come (the link counters): each check comes
    // after the layouts have taken in the latest.
    settle();
    QString found = faults();
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("opened in %1:\n").arg(language) + found));
    switchLanguage(run.mainWindow());
    // The new texts change size hints, so the layouts have to take them in before measuring;
    // otherwise English texts could be held against places made for the Chinese ones.
    settle();
    found = faults();
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("switched from %1:\n").arg(language) + found));
}

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
