// The window on a 1366 x 768 screen (its frame 2 pixels each side), resized,
// with more tool-strip buttons than one row holds, and its status line.
#include "consoletest.h"
#include "ptypeer.h"

#include "console/lampwidget.h"
#include "console/registerlist.h"
#include "monitor/linkmonitor.h"
#include "console/statusnotes.h"
#include "record/logcontrols.h"
#include "serial/serialchannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

// No window is shared: each test builds its own Console after its configuration is in place,
// because the language, the log folder and the port are to be there when the window is made.
// init() empties the configuration, and a test that needs keys resets it again with them.
class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensWhollyOnTheScreen();
    void listTakesAndGivesBackTheRoom_data();
    void listTakesAndGivesBackTheRoom();
    void smallestStillShowsTwelveRows();
    void stripWrapsExtraButtons();
    void startingTheLogMovesNoButton();
    void statusLineShowsTheWholeNewestNote_data();
    void statusLineShowsTheWholeNewestNote();
    void otherFeaturesSayTheirNotes();

private:
    std::unique_ptr<TemporaryConfig> config_;
};

namespace {

// Fills the table directly, without waiting for a reply, with as many rows as a read of 42
// registers gives.
void fillList(MainWindow* w)
{
    for (int row = 0; row < 42; ++row)
        w->超级列表框1->insertRow(row, std::to_string(row));
}

// Rows whose whole height is in sight in the list view.
int rowsInSight(RegisterList* list)
{
    int rows = 0;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        // Coordinates are the viewport's: a row scrolled off the top has a negative top, one
        // without a place an empty rectangle. bottom() is the last pixel inside, so a row at 380
        // of height 20 ends at 399 and just fits a viewport 400 high.
        if (r.height() > 0 && r.top() >= 0 && r.bottom() <= list->viewport()->rect().bottom())
            ++rows;
    }
    return rows;
}

bool fitsItsLabel(const QLabel* label)
{
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width() - label->indent();
}

} // namespace

void TestWindowFit::initTestCase()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void TestWindowFit::init()
{
    TemporaryConfig::reset();
}

void TestWindowFit::opensWhollyOnTheScreen()
{
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    const QRect available = w->screen()->availableGeometry();
    // The numbers below hold for this screen only, so the test stops here on another.
    QCOMPARE(available.size(), QSize(1366, 768));
    QVERIFY2(available.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(w->frameGeometry().x())
                                                                    .arg(w->frameGeometry().y())
                                                                    .arg(w->frameGeometry().width())
                                                                    .arg(w->frameGeometry().height())));
    QVERIFY2(controlsOutside(w).isEmpty(), qPrintable(controlsOutside(w).join(QLatin1Char('\n'))));
    // The list view gave up what the screen lacks, and only that.
    QCOMPARE(w->frameGeometry().height(), 768);
    // The bracket is the height the window would like, frame included (the 4 is 2 pixels above and
    // 2 below), less the 768 there are. With a strip 30 high that is 809 - 768 = 41, so the list
    // would be 709 - 41 = 668.
    QCOMPARE(w->超级列表框1->height(), 709 - (753 + w->toolStrip->height() + 22 + 4 - 768));
    // The strip and then the status line at the bottom, each whole.
    QCOMPARE(w->toolStrip->geometry().bottom() + 1, w->statusLine->y());
    QCOMPARE(w->statusLine->geometry().bottom(), w->height() - 1);
    QVERIFY(w->超级列表框1->geometry().bottom() < w->toolStrip->y());
    // Direct children only: their geometry() is in the strip's coordinates, while a widget nested
    // deeper is placed within its own parent.
    for (QWidget* control : w->toolStrip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->isVisible())
            QVERIFY2(w->toolStrip->rect().contains(control->geometry()), qPrintable(control->objectName()));
    // The top row at the places of the description.
    QCOMPARE(w->读取数据->geometry(), QRect(669, 8, 100, 31));
    QCOMPARE(w->联机按钮->geometry(), QRect(297, 7, 80, 31));
}

void TestWindowFit::listTakesAndGivesBackTheRoom_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("wider and taller") << QSize(1200, 760);
    QTest::newRow("shorter") << QSize(781, 600);
    QTest::newRow("only wider") << QSize(1000, 762);
}

void TestWindowFit::listTakesAndGivesBackTheRoom()
{
    QFETCH(QSize, size);
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    const QSize before = w->size();
    const QRect list = w->超级列表框1->geometry();
    const int stripBefore = w->toolStrip->height();
    const QRect readButton = w->读取数据->geometry();
    const QRect lamp = w->外形框1->geometry();
    w->resize(size);
    // The size may arrive later than resize() returns, and all that follows is measured from it.
    QTRY_COMPARE(w->size(), size);
    const QSize grown = size - before;
    // Wider, the strip may need fewer rows: the list takes those too.
    const int stripGiven = w->toolStrip->height() - stripBefore;
    // The top left corner stays; only the right and bottom edges move. If the window gains 60 in
    // height and the strip drops a row of 30, stripGiven is -30 and the list grows by 90.
    QCOMPARE(w->超级列表框1->geometry(), list.adjusted(0, 0, grown.width(), grown.height() - stripGiven));
    QCOMPARE(w->toolStrip->geometry().bottom() + 1, w->statusLine->y());
    QCOMPARE(w->statusLine->geometry().bottom(), size.height() - 1);
    QCOMPARE(w->toolStrip->width(), w->超级列表框1->width());
    QCOMPARE(w->statusLine->width(), w->超级列表框1->width());
    QCOMPARE(w->读取数据->geometry(), readButton);
    QCOMPARE(w->外形框1->geometry(), lamp);
    // And back.
    w->resize(before);
    QTRY_COMPARE(w->超级列表框1->geometry(), list);
}

void TestWindowFit::smallestStillShowsTwelveRows()
{
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    fillList(w);
    QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 42);
    // Asks for less than the window allows, so that it stops at its minimum size.
    w->resize(400, 100);
    QTRY_COMPARE(w->size(), w->minimumSize());
    QTRY_VERIFY(rowsInSight(w->超级列表框1) > 0);
    QVERIFY2(w->height() < 500, qPrintable(QString::number(w->height())));
    const int rows = rowsInSight(w->超级列表框1);
    // Bounded on both sides: fewer than 12 would hide rows, more than 13 would mean the minimum is
    // larger than needed.
    QVERIFY2(rows >= 12 && rows <= 13, qPrintable(QString::number(rows)));
    // As wide as the top row: the read button keeps its place, wholly inside.
    QVERIFY(w->rect().contains(w->读取数据->geometry()));
    QVERIFY2(controlsOutside(w).isEmpty(), qPrintable(controlsOutside(w).join(QLatin1Char('\n'))));
}

void TestWindowFit::stripWrapsExtraButtons()
{
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    const int listHeight = w->超级列表框1->height();
    const int stripHeight = w->toolStrip->height();
    QList<QPushButton*> added;
    for (const char* caption : {"多表", "端口设置…", "MQTT 发布…", "报警设置…", "另一个按钮", "再一个按钮", "第七个按钮",
                                "第八个按钮", "第九个按钮", "第十个按钮"}) {
        auto* button = new QPushButton(QString::fromUtf8(caption));
        button->setObjectName(QString::fromUtf8(caption));
        w->addToolButton(button);
        added << button;
    }
    w->retranslate();
    QTRY_VERIFY(added.last()->isVisible());
    // More rows of the strip; the list view gives up the room, the status line stays below.
    QVERIFY2(w->toolStrip->height() > stripHeight, qPrintable(QString::number(w->toolStrip->height())));
    // What the strip gains the list loses, pixel for pixel: a strip grown from 30 to 90 takes 60
    // from it.
    QCOMPARE(w->超级列表框1->height(), listHeight - (w->toolStrip->height() - stripHeight));
    QCOMPARE(w->toolStrip->geometry().bottom() + 1, w->statusLine->y());
    const QList<QWidget*> controls = w->toolStrip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* a : controls) {
        if (!a->isVisible())
            continue;
        QVERIFY2(w->toolStrip->rect().contains(a->geometry()), qPrintable(a->objectName()));
        // Each visible control is held against every other one; siblings share the strip's
        // coordinates, so two geometries that intersect are two controls drawn over each other.
        for (QWidget* b : controls)
            if (a != b && b->isVisible())
                QVERIFY2(!a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + " / " + b->objectName()));
    }
    // The added buttons come before the counters, in order.
    QVERIFY(added.first()->x() > 0);
    // In reading order: each button is in a lower row than the one before it, or further right.
    for (int i = 1; i < added.size(); ++i)
        QVERIFY(added[i - 1]->y() < added[i]->y() || added[i - 1]->x() < added[i]->x());
    // The link counters stay at the right end, in whatever row.
    QWidget* counters = w->linkMonitor->countersLabel();
    // The last pixel of the strip is at width - 1, so right() at width - 3 leaves two free beside
    // the counters.
    QCOMPARE(counters->geometry().right(), w->toolStrip->width() - 3);
    // Wider again: fewer rows, and the list takes the room back.
    const int tall = w->toolStrip->height();
    const int shortList = w->超级列表框1->height();
    // The height is kept, so any gain of the list comes from rows the strip gives up: from 90 to
    // 60 it returns 30.
    w->resize(1360, w->height());
    QTRY_VERIFY(w->toolStrip->height() < tall);
    QCOMPARE(w->超级列表框1->height(), shortList + tall - w->toolStrip->height());
    QCOMPARE(counters->geometry().right(), w->toolStrip->width() - 3);
}

void TestWindowFit::startingTheLogMovesNoButton()
{
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    TemporaryConfig::reset({{"logFolder", logs.path()}});
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    QList<QPushButton*> buttons = w->toolStrip->findChildren<QPushButton*>();
    QList<QRect> before;
    for (QPushButton* b : buttons)
        before << b->geometry();
    w->logControls->check->setChecked(true);
    QVERIFY(w->logControls->check->isChecked());
    // The file's ending is looked for in the accessible name, because the text on the button is
    // shortened to fit; finding it shows that the log has started.
    QTRY_VERIFY(w->logControls->label->accessibleName().contains(QStringLiteral(".csv")));
    // Lays the strip out now if that is still pending; otherwise the geometries could be compared
    // before a move has happened.
    w->toolStrip->layout()->activate();
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(buttons[i]->geometry(), before[i]);
    // The name gives way from its left; the count stays in sight.
    QToolButton* label = w->logControls->label;
    QVERIFY(label->text().endsWith(QStringLiteral("：0 行")));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
}

void TestWindowFit::statusLineShowsTheWholeNewestNote_data()
{
    // Two ways an edit can end: text that is no whole number is not written, and a number out of
    // range is written at the limit, 99999 as 1250 in row 16. Each comes in both languages.
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");
    QTest::newRow("zh, not a number") << "zh" << 9 << "abc" << QStringLiteral("第 9 行未写入：“abc”不是整数");
    QTest::newRow("en, not a number") << "en" << 9 << "abc" << QStringLiteral("Row 9 not written: \"abc\" is not a whole number");
    QTest::newRow("zh, clamped") << "zh" << 16 << "99999" << QStringLiteral("第 16 行：99999 超出范围，已写入 1250");
    QTest::newRow("en, clamped") << "en" << 16 << "99999" << QStringLiteral("Row 16: 99999 is out of range, 1250 written");
}

// The note of an edit, laid out as the operator sees it: the whole text after
// its time, red, in the tooltip too.
void TestWindowFit::statusLineShowsTheWholeNewestNote()
{
    QFETCH(QString, language);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    // An open port that answers nothing: the note is the edit's until the
    // write's answer is overdue, a second later.
    PtyPeer peer;
    QVERIFY(peer.isValid());
    peer.setAnswering(false);
    TemporaryConfig::reset({{"language", language}, {"ports/COM1", peer.devicePath()}});
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    click(w->联机按钮);
    QVERIFY(w->端口1->isOpen());
    fillList(w);
    // The cell and the two edit fields are set by hand, in place of an operator typing, and
    // commitEdit() then works from them.
    w->超级列表框1->setCellText(row, 0, typed.toStdString());
    console.state.editRow = row;
    console.state.editPending = 1;
    w->commitEdit();
    // Read straight away, with no event loop in between, before the overdue answer can bring its
    // own note.
    const QString text = w->statusNote->text();
    QCOMPARE(text, note);
    // Its time beside it, both in sight.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(w->statusTime->text()).hasMatch());
    QVERIFY(w->statusTime->isVisible());
    QVERIFY(w->statusTime->geometry().right() < w->statusNote->x());
    QVERIFY2(fitsItsLabel(w->statusNote), qPrintable(text));
    // The tooltip may have something in front of the note, so its end is compared.
    QVERIFY(w->statusNote->toolTip().endsWith(note));
    QCOMPARE(w->statusNote->palette().color(QPalette::WindowText), QColor(0xB0, 0x00, 0x00));
    QCOMPARE(w->statusNote->accessibleName(), text);
}

void TestWindowFit::otherFeaturesSayTheirNotes()
{
    Console console;
    QVERIFY(console.ready());
    MainWindow* w = console.window.get();
    // Taken while no note is shown, to tell later that a plain note is back to this colour and not
    // left red.
    const QColor usual = w->statusNote->palette().color(QPalette::WindowText);
    // A note goes by its key and is given as a function that returns its text; the last argument
    // makes it red.
    w->showStatus(QStringLiteral("alarm"), [] { return QStringLiteral("报警：电压过高"); }, true);
    QCOMPARE(w->statusNote->text(), QStringLiteral("报警：电压过高"));
    QCOMPARE(w->statusNote->palette().color(QPalette::WindowText), QColor(0xB0, 0x00, 0x00));
    // The newest note shows; when it goes, the older one that still holds is back.
    w->showStatus(QStringLiteral("mqtt"), [] { return QStringLiteral("已连接到服务器"); });
    QCOMPARE(w->statusNote->text(), QStringLiteral("已连接到服务器"));
    QCOMPARE(w->statusNote->palette().color(QPalette::WindowText), usual);
    // An empty function withdraws the note of this key and leaves the others.
    w->showStatus(QStringLiteral("mqtt"), {});
    QCOMPARE(w->statusNote->text(), QStringLiteral("报警：电压过高"));
    w->showStatus(QStringLiteral("alarm"), {});
    QCOMPARE(w->statusNote->text(), QString());
    QVERIFY(!w->statusTime->isVisible());
    QCOMPARE(w->statusNote->toolTip(), QString());
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
