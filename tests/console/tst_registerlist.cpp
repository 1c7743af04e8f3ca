/*
 * Checks that a register table refilled row by row ends with the right texts, while its view hears
 * of no more than really changed. Changes reach the list either from scripted delete, insert and
 * set steps or from a register reply rendered into it. Results are read back two ways, through the
 * list's own cell access and through the tree items on show, because a change can stay pending
 * until posted events run. Pending work therefore has to be settled before the shown items are
 * compared and before signals are counted. Further tests follow focus, selection and editing
 * across renderings, and compare painted pixels.
 */
#include "app/appstate.h"
#include "console/registerlist.h"
#include "registers/registermap.h"
#include "registers/renderregisters.h"
#include "../registers/replyfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <set>

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Reads through the list's own accessors, which must already answer for a deletion or insertion
// that the view has not been told of. Each row becomes one string such as "a|a1|a2|a3|a4", with an
// empty cell leaving nothing between two bars.
QStringList tableRows(const RegisterList& list)
{
    QStringList rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < RegisterList::ColumnCount; ++c)
            cells << q(list.getCellText(r, c));
        rows << cells.join('|');
    }
    return rows;
}

// Reads the tree items themselves, in the same format as tableRows, so the two results can be
// compared directly. While a change is pending the two may differ; after settle() they must agree.
QStringList shownRows(const RegisterList& list)
{
    QStringList rows;
    for (int r = 0; r < list.topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < RegisterList::ColumnCount; ++c)
            cells << list.topLevelItem(r)->text(c);
        rows << cells.join('|');
    }
    return rows;
}

// Lets the list settle what a rendering left pending, as the event loop does
// once the rendering has returned.
void settle()
{
    // Without arguments this delivers the events already posted to objects of this thread. It runs
    // no timers and fetches nothing from the window system, so tests that depend on painting or on
    // a click interval wait separately.
    QCoreApplication::sendPostedEvents();
}

// Counts what the list's model tells its view.
struct ModelWatch {
    // The connections use the context member as receiver, so they end with the watch and no lambda
    // can run on a destroyed one. Create the watch after the setup has settled, or the setup's own
    // signals are counted.
    explicit ModelWatch(QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             // Both corners of the range are inclusive: a signal from (8, 0) to
                             // (8, 2) records three cells but adds one to changes. A cell reported
                             // twice stays a single entry in the set.
                             for (int r = from.row(); r <= to.row(); ++r) {
                                 for (int c = from.column(); c <= to.column(); ++c)
                                     cells.insert({r, c});
                             }
                             ++changes;
                         });
        // Counts signals, not rows, so two rows removed by one signal would add one. Expected
        // counts have to be chosen with that in mind.
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context, [this] { ++removed; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context, [this] { ++inserted; });
        // Layout changes and resets share one counter because either makes the view reconsider the
        // whole table, which is what rewriting in place has to avoid.
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, [this] { ++layouts; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &context, [this] { ++layouts; });
    }
    QObject context;
    int changes = 0;
    int removed = 0;
    int inserted = 0;
    int layouts = 0;
    std::set<std::pair<int, int>> cells;
};

// Install it on the viewport, since an item view gets its paint events there and not on the outer
// widget. It only observes: the base filter returns false, so the painting goes ahead.
class PaintCounter final : public QObject {
public:
    int paints = 0;

    // Waits until the widget has painted and then stayed unpainted a while.
    bool waitUntilStill()
    {
        // Fails after ten seconds without a paint. This keeps a window that has not been drawn yet
        // from being taken for one that has come to rest.
        if (!QTest::qWaitFor([this] { return paints > 0; }, 10000))
            return false;
        // At most 50 rounds of 150 ms, about 7.5 seconds. The first round without a paint ends the
        // wait and clears the counter, so the caller counts later paints from zero; a widget that
        // keeps painting makes this return false.
        for (int tries = 0; tries < 50; ++tries) {
            const int before = paints;
            QTest::qWait(150);
            if (paints == before) {
                paints = 0;
                return true;
            }
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The style's own drawing of a cell, with the list's grid lines.
class StyleDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The lines go on after the cell, otherwise its background would cover them. They lie on
        // the rectangle's last pixel column and row, because QRect's right and bottom edges are
        // inside it.
        QStyledItemDelegate::paint(painter, option, index);
        // The painter is shared by the cells of one paint, so the pen is put back for the next
        // cell.
        painter->save();
        painter->setPen(QColor(0xD0, 0xD0, 0xD0));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

// How many pixels of two images of one size differ, and where the first is;
// empty when none do.
QString pixelDifferences(const QImage& a, const QImage& b)
{
    int differing = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The increment is reached only for a differing pixel, and its old value is 0 only
            // once, so first keeps the topmost difference and, within that line, the leftmost. The
            // scan follows the size of a, so callers must have checked that b has the same size.
            if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
        }
    }
    return differing == 0 ? QString()
                          : QStringLiteral("%1 pixels differ, the first at %2, %3").arg(differing).arg(first.x()).arg(first.y());
}

// Register values of an ordinary reply: 12.34 V, 1.234 A, 25.3 ℃, 123 Wh.
ReplyFixture ordinaryReply()
{
    // Returned by value, so a test can chain a further set() to vary one register, as in
    // ordinaryReply().set(8, 124), without touching the reply other renderings use.
    ReplyFixture reply;
    reply.set(0, 1).set(2, 0x0203).set(3, 1234).set(4, 1234).set(5, 253).set(8, 123);
    reply.set(20, 125).set(35, 49320).set(38, 5385).set(39, 7171);
    return reply;
}

} // namespace

class TestRegisterList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void operations_data();
    void operations();
    void sameReplyChangesNoCell();
    void oneChangedRegisterChangesOnlyItsRow();
    void renderingKeepsCurrentRowAndSelection();
    void renderingKeepsAnEditAskedForByClicks();
    void editorOpensOnlyOnSettledRows();
    void cellsLookAsTheStyleDrawsThem_data();
    void cellsLookAsTheStyleDrawsThem();
    void repaintOfAReadingShowsWhatAWholePaintShows();

private:
    // Leaves the list as a rendering leaves it, possibly with work pending. Tests use this form to
    // look at that state or to let the event loop finish it; the others use renderSettled().
    void render(const ReplyFixture& reply) { renderRegisters(reply.items(), state_, *list_); }
    void renderSettled(const ReplyFixture& reply)
    {
        render(reply);
        settle();
    }

    std::unique_ptr<RegisterList> list_;
    AppState state_;
};

void TestRegisterList::init()
{
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the items, selection or pending work of an earlier one.
    list_ = std::make_unique<RegisterList>();
    list_->resize(775, 709);
    // The state is cleared first and the map built into it afterwards; the other order would wipe
    // the map that the renderings and the expected remarks rely on.
    state_ = AppState{};
    buildRegisterMap(state_);
}

void TestRegisterList::cleanup()
{
    // Also runs after a failed check has returned early, so an open editor or a shown window does
    // not outlive its test.
    list_.reset();
}

// Each sequence starts from the rows a|a1|a2|a3|a4, b|..., c|... Steps:
// "del R", "ins R TEXT", "set R C TEXT", "get R C=TEXT" (checked on the spot),
// "count=N" (checked on the spot), "settle" (the event loop runs).
void TestRegisterList::operations_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("rows");
    // The last two columns are the numbers of rowsRemoved and rowsInserted signals expected, not
    // the number of steps. A delete followed by an insert at the same place must count as neither.
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("inserted");

    const QString a = "a|a1|a2|a3|a4", b = "b|b1|b2|b3|b4", c = "c|c1|c2|c3|c4";

    // The insert takes over the deleted row in place, so no row signal is due. Cells not written
    // again must end empty: a1 and a3 vanish, giving A||A2||A4 and not a mix of old and new.
    QTest::newRow("rewrite start") << "del 0; ins 0 A; set 0 2 A2; set 0 4 A4"
                                   << QStringList{"A||A2||A4", b, c} << 0 << 0;
    // Between the delete and the insert the list must count two rows and give c as row 1, although
    // the view has not been told. After the insert the unwritten cells read as empty, never as the
    // old b1 or b3.
    QTest::newRow("rewrite middle, cells read while rewritten")
        << "del 1; count=2; get 1 0=c; ins 1 B; count=3; get 1 0=B; get 1 1=; get 1 3=; set 1 1 B1; get 1 1=B1; "
           "get 0 1=a1; get 2 0=c; set 1 3 B3"
        << QStringList{a, "B|B1||B3|", c} << 0 << 0;
    QTest::newRow("rewrite end") << "del 2; ins 2 C; set 2 1 C1; set 2 2 C2; set 2 3 C3; set 2 4 C4"
                                 << QStringList{a, b, "C|C1|C2|C3|C4"} << 0 << 0;
    QTest::newRow("rewrite with the same texts") << "del 1; ins 1 b; set 1 1 b1; set 1 2 b2; set 1 3 b3; set 1 4 b4"
                                                 << QStringList{a, b, c} << 0 << 0;
    QTest::newRow("rewrite every row") << "del 0; ins 0 x; set 0 1 x1; del 1; ins 1 y; set 1 2 y2; del 2; ins 2 z"
                                       << QStringList{"x|x1|||", "y||y2||", "z||||"} << 0 << 0;
    // Settling after the insert must blank the cells not yet written, so b1 may not come back, and
    // the later set still has to land in the same row.
    QTest::newRow("rewrite settled in the middle") << "del 1; ins 1 B; settle; get 1 1=; set 1 2 B2"
                                                   << QStringList{a, "B||B2||", c} << 0 << 0;
    // Valid rows are 0 to 2 here, so 3, 9 and -1 are ignored without a signal.
    QTest::newRow("delete beyond the end") << "del 3; count=3; del 9; del -1; count=3" << QStringList{a, b, c} << 0 << 0;
    QTest::newRow("insert without delete") << "ins 1 X; count=4; set 1 4 X4; get 2 0=b" << QStringList{a, "X||||X4", b, c}
                                           << 0 << 1;
    QTest::newRow("insert beyond the end appends") << "ins 7 Z; get 3 0=Z" << QStringList{a, b, c, "Z||||"} << 0 << 1;
    // After the delete the end is row 2, so inserting at 5 means row 2, the very row just deleted.
    // It therefore counts as a rewrite and causes no row signals.
    QTest::newRow("delete last, insert beyond the end") << "del 2; ins 5 Z; set 2 1 Z1" << QStringList{a, b, "Z|Z1|||"}
                                                        << 0 << 0;
    // With no insert to claim the row, settling turns the pending delete into a real removal.
    QTest::newRow("delete, then settle") << "del 1; settle; count=2; get 1 0=c" << QStringList{a, c} << 1 << 0;
    // Row numbers already count without the deleted row, so row 0 is the old b. Writing B1 must go
    // there and leave b2 to b4 alone.
    QTest::newRow("delete, then set a cell") << "del 0; set 0 1 B1; count=2" << QStringList{"b|B1|b2|b3|b4", c} << 1 << 0;
    QTest::newRow("delete, then read rows below") << "del 0; get 0 0=b; get 1 4=c4; get 2 0=; count=2"
                                                  << QStringList{b, c} << 1 << 0;
    // Row 1 counted after the delete lies between b and c, not where a was. The row cannot be
    // reused there, so one removal and one insertion are expected.
    QTest::newRow("delete, then insert elsewhere") << "del 0; ins 1 X" << QStringList{b, "X||||", c} << 1 << 1;
    // The second delete hits the old b, which has moved up to row 0, and both removals must be
    // reported.
    QTest::newRow("delete, then delete again") << "del 0; del 0; count=1" << QStringList{c} << 2 << 0;
    QTest::newRow("delete last, then delete the new last") << "del 2; del 1; count=1" << QStringList{a} << 2 << 0;
    // The first insert uses up the pending delete. The second is a true insertion that pushes X
    // down to row 2, where the following set must find it.
    QTest::newRow("rewrite, then insert at the same row") << "del 1; ins 1 X; ins 1 Y; set 2 1 X1"
                                                          << QStringList{a, "Y||||", "X|X1|||", c} << 0 << 1;
    // Writing to row 1 in the middle of rewriting row 0 must not end or redirect that rewrite: b1
    // to b4 survive, and A1 still reaches row 0.
    QTest::newRow("rewrite, then write another row") << "del 0; ins 0 A; set 1 0 B; set 0 1 A1"
                                                     << QStringList{"A|A1|||", "B|b1|b2|b3|b4", c} << 0 << 0;
    // Columns run from 0 to 4, so writes to 5 and -1 are dropped and reading 5 gives an empty
    // text. The rewrite continues undisturbed.
    QTest::newRow("cell beyond the columns") << "del 1; ins 1 B; set 1 5 X; set 1 -1 X; get 1 5=; set 1 1 B1"
                                             << QStringList{a, "B|B1|||", c} << 0 << 0;
}

void TestRegisterList::operations()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, rows);
    QFETCH(int, removed);
    QFETCH(int, inserted);

    for (const char* name : {"a", "b", "c"}) {
        // Taken before the insert, the count is the index of the new row, so the rows are appended
        // in order as a, b and c.
        const int r = list_->rowCount();
        list_->insertRow(r, name);
        for (int c = 1; c < RegisterList::ColumnCount; ++c)
            list_->setCellText(r, c, name + std::to_string(c));
    }
    // Reports the three starting rows to the view before the watch exists, so its counters begin
    // at the first scripted step.
    settle();
    ModelWatch watch(list_->model());

    for (const QString& step : steps.split(QStringLiteral("; "))) {
        // Steps are cut at spaces, so the texts in a script cannot contain any.
        const QStringList w = step.split(' ');
        if (w[0] == "del") {
            list_->deleteRow(w[1].toInt());
        } else if (w[0] == "ins") {
            list_->insertRow(w[1].toInt(), w[2].toStdString());
        } else if (w[0] == "set") {
            list_->setCellText(w[1].toInt(), w[2].toInt(), w[3].toStdString());
        } else if (w[0] == "get") {
            // An expected empty text works too: "1=" splits into "1" and an empty string.
            const QStringList cell = w[2].split('=');
            QCOMPARE(q(list_->getCellText(w[1].toInt(), cell[0].toInt())), cell[1]);
        } else if (w[0].startsWith("count=")) {
            QCOMPARE(list_->rowCount(), w[0].mid(6).toInt());
        } else if (w[0] == "settle") {
            settle();
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // Compared before and after settling, because carrying out the pending work must not change
    // what the list answers. The shown items are compared only afterwards, when they have caught
    // up.
    QCOMPARE(tableRows(*list_), rows);
    settle();
    QCOMPARE(tableRows(*list_), rows);
    QCOMPARE(shownRows(*list_), rows);
    QCOMPARE(watch.removed, removed);
    QCOMPARE(watch.inserted, inserted);
    QCOMPARE(watch.layouts, 0);
}

void TestRegisterList::sameReplyChangesNoCell()
{
    PaintCounter counter;
    list_->viewport()->installEventFilter(&counter);
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    renderSettled(ordinaryReply());
    QCOMPARE(list_->topLevelItemCount(), 42);
    QCOMPARE(list_->topLevelItem(3)->text(1), QStringLiteral("12.34V"));
    // Waits out the first paints and leaves the counter at zero, which the later check for no
    // paints relies on.
    QVERIFY(counter.waitUntilStill());

    ModelWatch watch(list_->model());
    const QStringList before = shownRows(*list_);
    render(ordinaryReply());
    QCOMPARE(list_->rowCount(), 42);
    // Compared before settling: in the middle of a rendering's aftermath the list must already
    // give the finished texts, not blanks.
    QCOMPARE(tableRows(*list_), before);
    settle();
    // A repaint is requested first and painted later, so a needless one gets time to show up
    // before the counter is read.
    QTest::qWait(100);

    QCOMPARE(shownRows(*list_), before);
    QCOMPARE(watch.changes, 0);
    QCOMPARE(watch.removed, 0);
    QCOMPARE(watch.inserted, 0);
    QCOMPARE(watch.layouts, 0);
    QCOMPARE(counter.paints, 0);

    // The counter does see the paint a changed value causes.
    render(ordinaryReply().set(8, 124));
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 10000);
}

void TestRegisterList::oneChangedRegisterChangesOnlyItsRow()
{
    renderSettled(ordinaryReply());
    QCOMPARE(list_->topLevelItem(8)->text(1), QStringLiteral("00123Wh"));
    QStringList expected = shownRows(*list_);

    ModelWatch watch(list_->model());
    renderSettled(ordinaryReply().set(8, 124));

    // Pairs of row and column. Register 8 going from 123 to 124 alters the number, the value with
    // its unit and the two bytes; the address in column 3 and the remark in column 4 stay and must
    // not be reported.
    const std::set<std::pair<int, int>> changed{{8, 0}, {8, 1}, {8, 2}};
    QCOMPARE(watch.cells, changed);
    QCOMPARE(watch.removed, 0);
    QCOMPARE(watch.inserted, 0);
    // 124 is 0x007C, shown as high byte 0x00 and low byte 0x7C. The remark is taken from the state
    // that was rendered, so its wording is not repeated here.
    expected[8] = QStringLiteral("00124|00124Wh|0x00 0x7C|0x0008|") + q(state_.remarkList[8]);
    QCOMPARE(shownRows(*list_), expected);
    QCOMPARE(tableRows(*list_), expected);
}

void TestRegisterList::renderingKeepsCurrentRowAndSelection()
{
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    renderSettled(ordinaryReply());
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, list_->visualRect(list_->model()->index(5, 2)).center());
    QCOMPARE(list_->currentItem(), list_->topLevelItem(5));
    QTreeWidgetItem* current = list_->currentItem();

    // The spies start after the click, so the focus and selection changes it causes are not
    // counted, and each expected count is zero.
    QSignalSpy rowChanges(list_.get(), &RegisterList::focusedRowChanged);
    QSignalSpy currentChanges(list_->selectionModel(), &QItemSelectionModel::currentChanged);
    QSignalSpy selectionChanges(list_->selectionModel(), &QItemSelectionModel::selectionChanged);
    // The focused row's own values change, then stay.
    renderSettled(ordinaryReply().set(5, 4121));
    QCOMPARE(list_->topLevelItem(5)->text(1), QStringLiteral("-2.5℃"));
    renderSettled(ordinaryReply().set(5, 4121));
    QTest::qWait(50);

    // Compares item pointers, not texts: a row removed and created again would look the same but
    // be another object, and the view would have lost its place.
    QCOMPARE(list_->currentItem(), current);
    QCOMPARE(list_->topLevelItem(5), current);
    QCOMPARE(list_->currentIndex().row(), 5);
    QVERIFY(current->isSelected());
    QCOMPARE(list_->selectedItems().size(), 1);
    QCOMPARE(list_->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(rowChanges.size(), 0);
    QCOMPARE(currentChanges.size(), 0);
    QCOMPARE(selectionChanges.size(), 0);
}

// The list opens its editor one double-click interval after the second click;
// readings arriving in that interval must not cancel it.
void TestRegisterList::renderingKeepsAnEditAskedForByClicks()
{
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    renderSettled(ordinaryReply());
    QSignalSpy begins(list_.get(), &RegisterList::editBegins);
    const QPoint cell = list_->visualRect(list_->model()->index(7, 0)).center();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cell);
    // Waiting longer than the double-click interval makes the next click a single one on a row
    // that is already current, and shows that the first click alone opens no editor.
    QTest::qWait(QApplication::doubleClickInterval() + 150);
    QCOMPARE(begins.size(), 0);

    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cell);
    // Both renderings fall inside the interval: the first changes the clicked row, the second
    // repeats its texts. Neither is settled by hand; the event loop does that while the test waits
    // for the editor.
    render(ordinaryReply().set(7, 950));
    render(ordinaryReply().set(7, 950));
    QTRY_COMPARE_WITH_TIMEOUT(begins.size(), 1, 10000);
    QCOMPARE(begins.at(0).at(0).toInt(), 7);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && list_->viewport()->isAncestorOf(editor));
    // The editor must start from the value that arrived after the click, padded to five digits,
    // not from the one shown when the cell was clicked.
    QCOMPARE(editor->text(), QStringLiteral("00950"));
}

// A row deleted and not yet settled is still shown; an edit asked for on the
// shown rows then must not open on a row that is about to move.
void TestRegisterList::editorOpensOnlyOnSettledRows()
{
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    for (const char* name : {"a", "b", "c"})
        list_->insertRow(list_->rowCount(), name);
    settle();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, list_->visualRect(list_->model()->index(1, 0)).center());
    QCOMPARE(list_->currentItem(), list_->topLevelItem(1));
    QSignalSpy begins(list_.get(), &RegisterList::editBegins);

    list_->deleteRow(0);
    // The current row is b, shown at row 1 but already row 0 for the list. This key press opens
    // nothing, yet afterwards the shown rows match without a call to settle().
    QTest::keyClick(list_.get(), Qt::Key_F2);
    QCOMPARE(begins.size(), 0);
    QCOMPARE(tableRows(*list_), (QStringList{"b||||", "c||||"}));
    QCOMPARE(shownRows(*list_), (QStringList{"b||||", "c||||"}));

    // With nothing pending the same key opens the editor, and the signal carries b's new row
    // number, 0.
    QTest::keyClick(list_.get(), Qt::Key_F2);
    QCOMPARE(begins.size(), 1);
    QCOMPARE(begins.at(0).at(0).toInt(), 0);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && list_->viewport()->isAncestorOf(editor));
    QCOMPARE(editor->text(), QStringLiteral("b"));
}

// Supplies a main() that creates the QApplication before the test object. It needs just the class
// declaration, so member definitions may follow it.
QTEST_MAIN(TestRegisterList)
// The list draws plain cells itself; what it draws must be what the style
// draws, pixel for pixel, in every column's alignment, selected or not, with
// the focus and without, and with a text too long for its cell.
void TestRegisterList::cellsLookAsTheStyleDrawsThem_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("nothing selected") << QStringLiteral("plain");
    QTest::newRow("a row selected, the list focused") << QStringLiteral("selected");
    QTest::newRow("the current row, the list focused") << QStringLiteral("current");
    QTest::newRow("the current row, the list not focused") << QStringLiteral("unfocused");
    QTest::newRow("a remark too long for its cell") << QStringLiteral("long");
}

void TestRegisterList::cellsLookAsTheStyleDrawsThem()
{
    QFETCH(QString, state);
    // A second window that can take the focus, so the current row can also be drawn in its
    // unfocused look.
    QWidget other;
    auto* box = new QLineEdit(&other);
    other.show();
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    renderSettled(ordinaryReply().set(6, 65535).set(13, 0x0F0F));
    if (state == QLatin1String("selected")) {
        list_->setFocus();
        // Selects row 3 without making it current, unlike setCurrentItem() below, so selection and
        // focus drawing are covered separately.
        list_->selectionModel()->select(list_->model()->index(3, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else if (state == QLatin1String("current") || state == QLatin1String("unfocused")) {
        list_->setFocus();
        list_->setCurrentItem(list_->topLevelItem(4));
        if (state == QLatin1String("unfocused")) {
            other.activateWindow();
            box->setFocus();
        }
    } else if (state == QLatin1String("long")) {
        // Written straight into the tree item, past the list's own cell functions. No rendering
        // follows, so the long text is still there when the images are taken.
        list_->topLevelItem(2)->setText(4, QString(200, QLatin1Char('W')));
    }
    QTest::qWait(50);

    const QImage own = list_->viewport()->grab().toImage();
    QAbstractItemDelegate* delegate = list_->itemDelegate();
    StyleDelegate style;
    // The view does not own its delegates, so the replaced one stays alive and can be put back.
    // That has to happen before the checks below, since a failing one returns at once and would
    // leave the view pointing at a destroyed local.
    list_->setItemDelegate(&style);
    const QImage styles = list_->viewport()->grab().toImage();
    list_->setItemDelegate(delegate);
    // The sizes must match first, because pixelDifferences() reads both images at the coordinates
    // of the first.
    QCOMPARE(own.size(), styles.size());
    const QString differences = pixelDifferences(own, styles);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

// A reading repaints only the cells whose texts changed; what the window then
// shows (its backing store) must be what painting the whole list shows.
void TestRegisterList::repaintOfAReadingShowsWhatAWholePaintShows()
{
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    PaintCounter counter;
    list_->viewport()->installEventFilter(&counter);
    renderSettled(ordinaryReply());
    QVERIFY(counter.waitUntilStill());
    // Rows 3 (voltage, with its remark), 8 and 35 change; a cell of each
    // other column and every other row stays.
    renderSettled(ordinaryReply().set(3, 1299).set(8, 124).set(35, 1));
    // The partial repaint must have finished before the window is captured, or the image could
    // still show the earlier reading.
    QVERIFY(counter.waitUntilStill());

    // Fetches what the window already shows, while grab() below paints the list afresh; capturing
    // both the same way would hide a stale cell. Converting both to one format keeps a difference
    // in alpha from counting as a difference in pixels.
    const QImage shown = list_->screen()->grabWindow(list_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = list_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), whole.size());
    const QString differences = pixelDifferences(shown, whole);
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
}

#include "tst_registerlist.moc"
