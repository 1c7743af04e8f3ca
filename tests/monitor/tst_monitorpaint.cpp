// The monitor window over a capture fed by the test: what it wakes for and
// what it repaints when lines come.

#include "link/linetime.h"
#include "monitor/monitorwindow.h"
#include "monitor/trafficcapture.h"
#include "monitor/trafficmodel.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

namespace {

// The regions the view's viewport was painted in.
class PaintLog final : public QObject {
public:
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return QObject::eventFilter(watched, event);
    }
};

int differingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// A read request of device 1, as the window sends it.
const std::uint8_t Request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x2A, 0xC4, 0x15};

} // namespace

class TestMonitorPaint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wakesOnlyForTraffic();
    void newLinesRepaintOnlyWhereTheyShow_data();
    void newLinesRepaintOnlyWhereTheyShow();
    void readsWithinALookShowInOneRepaint_data();
    void readsWithinALookShowInOneRepaint();
    void cellsLookAsTheStyleDrawsThem_data();
    void cellsLookAsTheStyleDrawsThem();
    void scrollBarRepaintsOnlyWhereItChanges_data();
    void scrollBarRepaintsOnlyWhereItChanges();

private:
    void send(int frames);

    std::unique_ptr<TrafficCapture> capture_;
    std::unique_ptr<MonitorWindow> window_;
    PaintLog paints_;
};

void TestMonitorPaint::init()
{
    capture_ = std::make_unique<TrafficCapture>();
    window_ = std::make_unique<MonitorWindow>(*capture_, [] {});
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->view->viewport()->installEventFilter(&paints_);
}

void TestMonitorPaint::cleanup()
{
    window_.reset();
    capture_.reset();
    paints_.regions.clear();
}

void TestMonitorPaint::send(int frames)
{
    for (int i = 0; i < frames; ++i) {
        capture_->sent(Request, sizeof Request, lineTimeNowUs());
        window_->captureChanged();
    }
}

void TestMonitorPaint::wakesOnlyForTraffic()
{
    // The look on showing is over, and nothing came: nothing is due.
    QTRY_VERIFY(!window_->refreshPending());
    QTest::qWait(2 * MonitorWindow::RefreshMs);
    QVERIFY(!window_->refreshPending());
    send(1);
    QVERIFY(window_->refreshPending());
    QTRY_COMPARE(window_->model()->rowCount(), 1);
    QVERIFY(!window_->refreshPending());
    // Received bytes that no table claims become a line once quiet, without
    // more traffic to wake the window.
    capture_->received(0x01, lineTimeNowUs());
    window_->captureChanged();
    QTRY_COMPARE_WITH_TIMEOUT(window_->model()->rowCount(), 2, 5 * MonitorWindow::QuietMs);
    QTRY_VERIFY(!window_->refreshPending());
}

void TestMonitorPaint::newLinesRepaintOnlyWhereTheyShow_data()
{
    QTest::addColumn<bool>("scrolledUp");
    QTest::newRow("following the newest line") << false;
    QTest::newRow("scrolled up") << true;
}

void TestMonitorPaint::newLinesRepaintOnlyWhereTheyShow()
{
    QFETCH(bool, scrolledUp);
    QTableView* view = window_->view;
    send(200);
    window_->refresh();
    QVERIFY(view->verticalScrollBar()->maximum() > 10);
    if (scrolledUp)
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    else
        view->scrollToBottom();
    QTest::qWait(50);
    paints_.regions.clear();

    send(1);
    window_->refresh();
    QTest::qWait(50);
    QCOMPARE(window_->model()->rowCount(), 201);
    const int rowHeight = view->rowHeight(0);
    const int viewHeight = view->viewport()->height();
    QVERIFY(viewHeight > 5 * rowHeight);
    if (scrolledUp) {
        QVERIFY2(paints_.regions.isEmpty(), "a line below the view repainted it");
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum() / 2);
        return;
    }
    // The newest line is in view, and what was painted is about its row.
    QCOMPARE(view->rowAt(viewHeight - 1), 200);
    QVERIFY(!paints_.regions.isEmpty());
    for (const QRegion& region : paints_.regions)
        QVERIFY2(region.boundingRect().height() <= 2 * rowHeight,
                 qPrintable(QStringLiteral("%1 px of %2 repainted").arg(region.boundingRect().height()).arg(viewHeight)));
}

// At one read a second the answer comes about 100 ms after its request: the
// window takes both in at one look, so the view scrolls and repaints once a
// read, not once a line; and lines that came together still show in order.
void TestMonitorPaint::readsWithinALookShowInOneRepaint_data()
{
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("linesBefore");
    QTest::addColumn<int>("answerAfterMs"); // from the request to the answer's last byte
    QTest::newRow("one read at 9600 baud, few lines") << 1 << 3 << 100;
    QTest::newRow("one read at 9600 baud, following a long capture") << 1 << 300 << 100;
    QTest::newRow("three fast reads, following a long capture") << 3 << 300 << 20;
}

void TestMonitorPaint::readsWithinALookShowInOneRepaint()
{
    QFETCH(int, reads);
    QFETCH(int, linesBefore);
    QFETCH(int, answerAfterMs);
    QTableView* view = window_->view;
    send(linesBefore);
    window_->refresh();
    view->scrollToBottom();
    QTRY_VERIFY(!window_->refreshPending());
    QTest::qWait(50);
    paints_.regions.clear();

    // A read answer as the meter sends it, the table the window rendered from it.
    std::vector<std::uint8_t> answer(89);
    answer[0] = 0x01;
    answer[1] = 0x03;
    answer[2] = 84;
    for (int r = 0; r < reads; ++r) {
        capture_->sent(Request, sizeof Request, lineTimeNowUs());
        window_->captureChanged();
        QTest::qWait(answerAfterMs);
        answer[10] = std::uint8_t(r);
        for (const std::uint8_t b : answer) {
            capture_->received(b, lineTimeNowUs());
            window_->captureChanged();
        }
        capture_->rendered(answer.data(), answer.size());
        window_->captureChanged();
    }
    QTRY_COMPARE(window_->model()->rowCount(), linesBefore + 2 * reads);
    QTest::qWait(50);
    QCOMPARE(paints_.regions.size(), 1);
    for (int r = 0; r < reads; ++r) {
        const TrafficFrame& request = *window_->model()->frameAt(linesBefore + 2 * r);
        const TrafficFrame& reply = *window_->model()->frameAt(linesBefore + 2 * r + 1);
        QCOMPARE(request.direction, FrameDirection::Sent);
        QCOMPARE(reply.direction, FrameDirection::Received);
        QVERIFY(reply.rendered);
        QCOMPARE(int(reply.bytes.at(10)), r);
    }
    // The newest line is in view, whole.
    const QRect newest = view->visualRect(window_->model()->index(linesBefore + 2 * reads - 1, 0));
    QVERIFY(view->viewport()->rect().contains(newest));
}

// The window's cells against Qt's own delegate on the same lines: the same
// pixels, for sent and received lines, a selected one, and a meaning cut for
// "…" in a narrow column.
void TestMonitorPaint::cellsLookAsTheStyleDrawsThem_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("meaningRoom"); // the meaning's width, -1 as the window lays it out
    QTest::addColumn<int>("selected");
    QTest::newRow("as the window opens") << 960 << -1 << -1;
    QTest::newRow("the meaning cut") << 960 << 60 << -1;
    QTest::newRow("wide window") << 1400 << -1 << -1;
    QTest::newRow("a line selected") << 960 << -1 << 1;
}

void TestMonitorPaint::cellsLookAsTheStyleDrawsThem()
{
    QFETCH(int, width);
    QFETCH(int, meaningRoom);
    QFETCH(int, selected);
    window_->resize(width, 300);
    // A request and an answer that is no table of this program's (89 bytes).
    std::vector<std::uint8_t> answer(89);
    answer[0] = 0x01;
    answer[1] = 0x03;
    answer[2] = 84;
    for (std::size_t i = 3; i < answer.size(); ++i)
        answer[i] = std::uint8_t(i * 37);
    for (int i = 0; i < 3; ++i) {
        capture_->sent(Request, sizeof Request, lineTimeNowUs());
        for (const std::uint8_t b : answer)
            capture_->received(b, lineTimeNowUs());
        capture_->noAnswer(lineTimeNowUs(), 500);
    }
    window_->captureChanged();
    // Every line made and shown, nothing more to come between the pictures.
    QTRY_COMPARE(window_->model()->rowCount(), 9);
    QTRY_VERIFY(!window_->refreshPending());
    QTableView* view = window_->view;
    if (meaningRoom >= 0) {
        view->horizontalHeader()->setStretchLastSection(false);
        view->horizontalHeader()->setSectionResizeMode(TrafficModel::DescriptionColumn, QHeaderView::Interactive);
        view->setColumnWidth(TrafficModel::DescriptionColumn, meaningRoom);
        const QModelIndex meaning = view->model()->index(0, TrafficModel::DescriptionColumn);
        QVERIFY2(view->fontMetrics().horizontalAdvance(meaning.data().toString())
                     > view->columnWidth(TrafficModel::DescriptionColumn),
                 "nothing is cut for \"…\"");
    }
    if (selected >= 0)
        view->selectRow(selected);
    QTest::qWait(20);
    const QImage kept = view->viewport()->grab().toImage();
    // And as the window shows it, painted into its own buffer: the texts that
    // come again (the request's, the answer's meaning) are copied there.
    view->viewport()->repaint();
    const QPoint place = view->viewport()->mapTo(window_.get(), QPoint());
    const QImage shown = window_->screen()
                             ->grabWindow(window_->winId(), place.x(), place.y(), view->viewport()->width(),
                                          view->viewport()->height())
                             .toImage();
    view->setItemDelegate(new QStyledItemDelegate(view));
    const QImage styled = view->viewport()->grab().toImage();
    QCOMPARE(kept.size(), styled.size());
    QCOMPARE(differingPixels(kept, styled), 0);
    QCOMPARE(shown.size(), styled.size());
    QCOMPARE(differingPixels(shown.convertToFormat(styled.format()), styled), 0);
}

void TestMonitorPaint::scrollBarRepaintsOnlyWhereItChanges_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("at"); // "end": following the newest line
    QTest::newRow("a long handle, following") << 30 << "end";
    QTest::newRow("a long handle, scrolled up") << 30 << "middle";
    QTest::newRow("a handle of middling length, following") << 120 << "end";
    QTest::newRow("a short handle, following") << 3000 << "end";
    QTest::newRow("a short handle, scrolled up") << 3000 << "middle";
    QTest::newRow("a short handle at the top") << 3000 << "top";
}

void TestMonitorPaint::scrollBarRepaintsOnlyWhereItChanges()
{
    QFETCH(int, lines);
    QFETCH(QString, at);
    QTableView* view = window_->view;
    QScrollBar* bar = view->verticalScrollBar();
    send(lines);
    window_->refresh();
    if (at == QLatin1String("middle"))
        bar->setValue(bar->maximum() / 2);
    else if (at == QLatin1String("top"))
        bar->setValue(0);
    QTest::qWait(50);
    PaintLog barPaints;
    bar->installEventFilter(&barPaints);
    PaintLog windowPaints;
    window_->installEventFilter(&windowPaints);
    for (int i = 0; i < 5; ++i) {
        send(1);
        window_->refresh();
        QTest::qWait(20);
    }
    QCOMPARE(window_->model()->rowCount(), lines + 5);
    // About the handle's ends and grip and the arrows, never a tall part of
    // the groove: the painter shares a fill of 96 rows or more out among its
    // helper threads and waits for them.
    for (const QRegion& region : barPaints.regions)
        for (const QRect& part : region)
            QVERIFY2(part.height() < 48,
                     qPrintable(QStringLiteral("%1 px of %2 repainted").arg(part.height()).arg(bar->height())));
    // Nor is the window under the bar filled first.
    const QRect barInWindow(bar->mapTo(window_.get(), QPoint()), bar->size());
    for (const QRegion& region : windowPaints.regions)
        QVERIFY2(!region.intersects(barInWindow), qPrintable(QStringLiteral("the window was painted under the bar %1,%2 %3x%4 of %5,%6 %7x%8").arg(region.boundingRect().x()).arg(region.boundingRect().y()).arg(region.boundingRect().width()).arg(region.boundingRect().height()).arg(barInWindow.x()).arg(barInWindow.y()).arg(barInWindow.width()).arg(barInWindow.height())));
    // What the window shows of the bar, against Qt's own bar of the same
    // range, page and value drawn whole.
    const QPoint place = bar->mapTo(window_.get(), QPoint());
    const QImage shown =
        window_->screen()->grabWindow(window_->winId(), place.x(), place.y(), bar->width(), bar->height()).toImage();
    QScrollBar plain(Qt::Vertical);
    plain.setStyle(bar->style());
    plain.setPalette(bar->palette());
    plain.resize(bar->size());
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setSingleStep(bar->singleStep());
    plain.setValue(bar->value());
    const QImage fresh = plain.grab().toImage().convertToFormat(shown.format());
    QCOMPARE(shown.size(), fresh.size());
    QCOMPARE(differingPixels(shown, fresh), 0);
}

QTEST_MAIN(TestMonitorPaint)
#include "tst_monitorpaint.moc"
