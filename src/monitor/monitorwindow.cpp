#include "monitor/monitorwindow.h"

#include "link/linetime.h"
#include "monitor/trafficcapture.h"
#include "monitor/trafficmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStaticText>
#include <QStyleOptionSlider>
#include <QTextOption>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

// Returns the widget it was given, so that creating, naming and assigning it fit in one
// expression.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Draws a cell's text from a static text kept for it. The style lays a text
// out and shapes it (Chinese through fallback fonts) three times a paint, to
// size it, to see whether it must be cut for "…" and to draw it; a line is
// painted several times as it becomes complete and as it scrolls, and most
// of its texts are those of the lines before. The rest of the cell is the
// style's, and the text lands on the same pixels.
class KeptTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QString text = opt.text;
        opt.text.clear();
        // The focus frame goes over the text, as the style draws it.
        const bool focus = opt.state & QStyle::State_HasFocus;
        opt.state &= ~QStyle::State_HasFocus;
        Laid* laid = nullptr;
        QPointF at;
        QColor colour;
        if (!text.isEmpty())
            laid = &place(text, opt, style, at, colour);
        // A picture is of the whole cell, background and all.
        if (!(laid && ++laid->uses > 1 && drawPicture(painter, *laid, at, colour, opt))) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            if (laid) {
                painter->save();
                painter->setClipRect(opt.rect);
                painter->setPen(colour);
                painter->setFont(opt.font);
                painter->drawStaticText(at, laid->layout);
                painter->restore();
            }
        }
        if (focus) {
            opt.state |= QStyle::State_HasFocus;
            QStyleOptionFocusRect frame;
            frame.QStyleOption::operator=(opt);
            frame.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            frame.backgroundColor =
                opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
        }
    }

private:
    struct Laid;

    // Where and in which colour the text goes, as the style does it: its
    // text rectangle, less the focus frame's margin, the text's colour for
    // the row's state, aligned and cut at the right.
    Laid& place(const QString& text, const QStyleOptionViewItem& opt, const QStyle* style, QPointF& at,
                QColor& colour) const
    {
        const QWidget* widget = opt.widget;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        colour = opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        Laid& laid = laidOut(text, opt, rect);
        at = QPointF(rect.topLeft()) + laid.offset;
        return laid;
    }

    // The cell as drawing the text on its background gives it, to copy.
    struct Picture {
        QImage image;
        QRgb colour = 0;
        QRgb background = 0;
        QPoint textAt; // in the cell
    };

    struct Laid {
        QStaticText layout;
        QPointF offset; // of the text's top left from the rectangle's
        int uses = 0;
        // Two: a device ID stands on a sent line's tint and on a received
        // line's white, one after the other.
        std::array<Picture, 2> pictures;
        std::size_t lastMade = 0;
    };

    // A text that comes again (the same request and the same kind of answer
    // at every read) is copied from a picture of its cell rather than drawn
    // glyph by glyph on the style's background, where the copy has the very
    // pixels drawing gives: a cell of one opaque colour with nothing but its
    // text, neither selected nor under the mouse, painted at whole pixels on
    // a raster device at one pixel a point.
    bool drawPicture(QPainter* painter, Laid& laid, QPointF at, const QColor& colour,
                     const QStyleOptionViewItem& opt) const
    {
        if ((opt.state & (QStyle::State_Selected | QStyle::State_MouseOver)) || !(opt.state & QStyle::State_Enabled)
            || (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator)))
            return false;
        const QTransform& transform = painter->deviceTransform();
        if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
            || transform.dy() != std::floor(transform.dy()))
            return false;
        QPaintDevice* device = painter->device();
        if (!painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster || !device
            || device->devicePixelRatio() != 1.0)
            return false;
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        if (device->devType() == QInternal::Image) {
            format = static_cast<QImage*>(device)->format();
            if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
                return false;
        }
        QColor background;
        if (opt.backgroundBrush.style() == Qt::SolidPattern) {
            background = opt.backgroundBrush.color();
        } else if (opt.backgroundBrush.style() == Qt::NoBrush) {
            // The viewport's own fill, whether the window is active or not.
            background = opt.palette.color(QPalette::Active, QPalette::Base);
            if (opt.palette.color(QPalette::Inactive, QPalette::Base) != background)
                return false;
        } else {
            return false;
        }
        if (background.alpha() != 255)
            return false;
        const QPoint textAt = (at - QPointF(opt.rect.topLeft())).toPoint();
        if (QPointF(textAt) != at - QPointF(opt.rect.topLeft()))
            return false;
        const auto fits = [&](const Picture& p) {
            return p.image.size() == opt.rect.size() && p.image.format() == format && p.colour == colour.rgba()
                   && p.background == background.rgba() && p.textAt == textAt;
        };
        const auto found = std::find_if(laid.pictures.begin(), laid.pictures.end(), fits);
        if (found == laid.pictures.end()) {
            laid.lastMade = (laid.lastMade + 1) % laid.pictures.size();
            if (laid.pictures[laid.lastMade].image.isNull() && ++pictures_ > MaxPictures) {
                for (auto& [key, kept] : laid_)
                    kept.pictures = {};
                pictures_ = 1;
            }
        }
        Picture& picture = found != laid.pictures.end() ? *found : laid.pictures[laid.lastMade];
        if (found == laid.pictures.end()) {
            picture.image = QImage(opt.rect.size(), format);
            picture.image.fill(background);
            QPainter onPicture(&picture.image);
            onPicture.setPen(colour);
            onPicture.setFont(opt.font);
            onPicture.drawStaticText(textAt, laid.layout);
            onPicture.end();
            picture.colour = colour.rgba();
            picture.background = background.rgba();
            picture.textAt = textAt;
        }
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(opt.rect.topLeft(), picture.image);
        painter->restore();
        return true;
    }

    Laid& laidOut(const QString& text, const QStyleOptionViewItem& opt, const QRect& rect) const
    {
        // A column has one font and one alignment in this view.
        const LaidKey key{opt.index.column(), rect.width(), rect.height(), int(opt.displayAlignment), text};
        if (const auto found = laid_.find(key); found != laid_.end())
            return found->second;
        if (laid_.size() >= MaxLaid) {
            laid_.clear();
            pictures_ = 0;
        }
        const QFontMetricsF metrics(opt.font);
        const QString shown = metrics.horizontalAdvance(text) > rect.width()
                                  ? metrics.elidedText(text, opt.textElideMode, rect.width())
                                  : text;
        QStaticText layout(shown);
        layout.setTextFormat(Qt::PlainText);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        layout.setTextOption(textOption);
        layout.prepare(QTransform(), opt.font);
        const QRectF placed = QStyle::alignedRect(opt.direction, opt.displayAlignment, layout.size().toSize(),
                                                  QRect(QPoint(), rect.size()));
        return laid_.emplace(key, Laid{std::move(layout), QPointF(0, placed.top())}).first->second;
    }

    struct LaidKey {
        int column;
        int width;
        int height;
        int alignment;
        QString text;
        bool operator==(const LaidKey&) const = default;
    };
    struct LaidKeyHash {
        std::size_t operator()(const LaidKey& k) const
        {
            return qHashMulti(0, k.column, k.width, k.height, k.alignment, k.text);
        }
    };

    static constexpr std::size_t MaxLaid = 2000;
    // Pictures are a cell's size (tens of kilobytes): only a few are kept.
    static constexpr int MaxPictures = 32;
    mutable std::unordered_map<LaidKey, Laid, LaidKeyHash> laid_;
    mutable int pictures_ = 0;
};

// New lines at the end repaint only where they show: the table view lays
// out again for every row count change and repaints all it shows, which was
// nearly all of the window's time for a frame on the line.
class AppendingView final : public QTableView {
public:
    using QTableView::QTableView;

    // As scrollToBottom(), which lays out the scroll bars a second time
    // after the layout it runs has done so.
    void followNewest()
    {
        executeDelayedItemsLayout();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }

    void doItemsLayout() override
    {
        if (appendedFrom_ < 0) {
            QTableView::doItemsLayout();
            return;
        }
        const int first = appendedFrom_;
        appendedFrom_ = -1;
        updateGeometries();
        const int last = model()->rowCount() - 1;
        const QRect rows = visualRect(model()->index(first, 0)).united(visualRect(model()->index(last, 0)));
        if (rows.isValid() && rows.intersects(viewport()->rect()))
            viewport()->update(QRect(0, rows.top(), viewport()->width(), rows.height()));
    }

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        QTableView::rowsInserted(parent, start, end);
        if (!parent.isValid() && end == model()->rowCount() - 1)
            appendedFrom_ = appendedFrom_ < 0 ? start : std::min(appendedFrom_, start);
    }
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override
    {
        appendedFrom_ = -1;
        QTableView::rowsAboutToBeRemoved(parent, start, end);
    }
    void reset() override
    {
        appendedFrom_ = -1;
        QTableView::reset();
    }

private:
    int appendedFrom_ = -1;
};

// Repaints only what would look different. Every new line moves its range,
// yet the handle moves by a few pixels or stays on the same ones; filling the
// whole tall groove again made the painter split each fill across its helper
// threads, waking them at every line.
class KeptLookScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    bool event(QEvent* event) override
    {
        const bool done = QScrollBar::event(event);
        // The style fills all of the bar: what lies under it need not be
        // painted first, which was a fill as tall as each repaint. The
        // scroll bar takes the attribute off as it is polished.
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            setAttribute(Qt::WA_OpaquePaintEvent);
        return done;
    }
    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange || !painted_.handle.isValid()) {
            QScrollBar::sliderChange(change);
            return;
        }
        // A view sets range, page and value one after the other; what
        // changed is seen once they are all set.
        if (!checkDue_) {
            checkDue_ = true;
            QMetaObject::invokeMethod(this, [this] { updateChanged(); }, Qt::QueuedConnection);
        }
    }
    void paintEvent(QPaintEvent* event) override
    {
        painted_ = look();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool movable = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum(), minimum() < maximum()};
    }

    // Repaints where the handle's ends were and are, its grip in the middle,
    // and the arrows (drawn otherwise at an end). Between its ends a handle
    // looks the same along its length, so a long one that moves by a few
    // pixels changes only there; the groove is never filled again over its
    // whole height.
    void updateChanged()
    {
        checkDue_ = false;
        const Look now = look();
        if (now == painted_)
            return;
        if (now.movable != painted_.movable) {
            update();
            return;
        }
        update(handleChange(painted_.handle, now.handle)
               + (now.atMinimum != painted_.atMinimum || now.atMaximum != painted_.atMaximum ? arrows() : QRegion()));
    }
    QRegion handleChange(const QRect& was, const QRect& is) const
    {
        const bool vertical = orientation() == Qt::Vertical;
        // The style draws the handle's frame and shade just outside its
        // rectangle, and its grip within GripReach of the middle.
        constexpr int Around = 3;
        constexpr int GripReach = 8;
        const auto start = [vertical](const QRect& r) { return vertical ? r.top() : r.left(); };
        const auto end = [vertical](const QRect& r) { return vertical ? r.bottom() : r.right(); };
        const auto middle = [vertical](const QRect& r) { return vertical ? r.center().y() : r.center().x(); };
        const QRect across = was.united(is);
        const auto strip = [&](int from, int to) {
            return vertical ? QRect(across.left() - Around, from, across.width() + 2 * Around, to - from + 1)
                            : QRect(from, across.top() - Around, to - from + 1, across.height() + 2 * Around);
        };
        QRegion changed;
        const auto add = [&](int a, int b, int reach) { changed += strip(std::min(a, b) - reach, std::max(a, b) + reach); };
        add(start(was), start(is), Around);
        add(end(was), end(is), Around);
        add(middle(was), middle(was), GripReach);
        add(middle(is), middle(is), GripReach);
        return changed & rect();
    }
    QRegion arrows() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        QRegion both(style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, this));
        return both + style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, this);
    }

    Look painted_;
    bool checkDue_ = false;
};

} // namespace

MonitorWindow::MonitorWindow(TrafficCapture& capture, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent, Qt::Window), capture_(capture), onClear_(std::move(onClear))
{
    setObjectName(QStringLiteral("monitorWindow"));
    // Wide enough that the meaning keeps its room beside the device column.
    resize(960, 520);

    model_ = new TrafficModel(capture_, this);
    view = named(new AppendingView(this), "trafficView");
    view->setModel(model_);
    view->setVerticalScrollBar(new KeptLookScrollBar(Qt::Vertical, view));
    view->setItemDelegate(new KeptTextDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setWordWrap(false);
    view->setShowGrid(false);
    // Sent lines have a tint of their own (the model's); stripes would blur it.
    view->setAlternatingRowColors(false);
    // Fixed sizes: nothing may measure ten thousand lines.
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The meaning takes what the fixed columns leave.
    view->horizontalHeader()->setSectionResizeMode(TrafficModel::DescriptionColumn, QHeaderView::Stretch);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setColumnWidth(TrafficModel::TimeColumn, view->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 16);
    // Room for the bytes a line shows, the mark of more and a masked password.
    const QString widestBytes = QStringLiteral("DD ").repeated(qsizetype(TrafficModel::ShownBytes)) + QStringLiteral("… ****");
    view->setColumnWidth(TrafficModel::BytesColumn, view->fontMetrics().horizontalAdvance(widestBytes) + 16);

    errorsOnlyBox = named(new QCheckBox(this), "errorsOnlyBox");
    pauseButton = named(new QPushButton(this), "pauseButton");
    pauseButton->setCheckable(true);
    clearButton = named(new QPushButton(this), "clearButton");
    saveButton = named(new QPushButton(this), "saveButton");
    saveNote = named(new QLabel(this), "saveNote");

    auto* controls = new QHBoxLayout;
    controls->addWidget(errorsOnlyBox);
    controls->addWidget(pauseButton);
    controls->addWidget(clearButton);
    controls->addWidget(saveButton);
    controls->addWidget(saveNote, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(view, 1);

    connect(errorsOnlyBox, &QCheckBox::toggled, this, [this](bool on) {
        model_->setErrorsOnly(on);
        view->scrollToBottom();
    });
    connect(pauseButton, &QPushButton::toggled, this, &MonitorWindow::onPauseToggled);
    connect(clearButton, &QPushButton::clicked, this, &MonitorWindow::onClear);
    connect(saveButton, &QPushButton::clicked, this, &MonitorWindow::onSave);

    retranslate();
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(RefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &MonitorWindow::refresh);
}

void MonitorWindow::retranslate()
{
    setWindowTitle(tr("通讯监视"));
    setAccessibleName(windowTitle());
    view->setAccessibleName(tr("通讯记录"));
    errorsOnlyBox->setText(tr("只看错误"));
    setPauseCaption();
    clearButton->setText(tr("清除"));
    saveButton->setText(tr("保存"));
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{errorsOnlyBox, pauseButton, clearButton, saveButton})
        b->setAccessibleName(b->text());
    // As wide as its header in this language.
    view->setColumnWidth(TrafficModel::DirectionColumn, view->fontMetrics().horizontalAdvance(tr("方向")) + 16);
    // A device ID has at most three digits.
    view->setColumnWidth(TrafficModel::DeviceColumn,
                         std::max(view->fontMetrics().horizontalAdvance(tr("设备")),
                                  view->fontMetrics().horizontalAdvance(QStringLiteral("000")))
                             + 16);
    if (auto* dialog = findChild<QFileDialog*>(QStringLiteral("saveTrafficDialog"))) {
        dialog->setWindowTitle(tr("保存通讯记录"));
        dialog->setNameFilter(tr("文本文件 (*.txt)"));
    }
    if (saveNote_)
        saveNote->setText(saveNote_());
    // The lines are worded when shown: a repaint words them anew.
    emit model_->headerDataChanged(Qt::Horizontal, 0, TrafficModel::ColumnCount - 1);
    view->viewport()->update();
}

void MonitorWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void MonitorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer stands still while the window is hidden, so bytes left pending are made into lines
    // first, for the rebuild to find.
    capture_.settleQuiet(lineTimeNowUs(), QuietMs * 1000LL);
    if (!pauseButton->isChecked())
        model_->rebuild();
    view->scrollToBottom();
    refreshTimer_.start();
}

void MonitorWindow::hideEvent(QHideEvent* event)
{
    refreshTimer_.stop();
    QWidget::hideEvent(event);
}

void MonitorWindow::captureChanged()
{
    if (isVisible() && !refreshTimer_.isActive())
        refreshTimer_.start();
}

void MonitorWindow::refresh()
{
    capture_.settleQuiet(lineTimeNowUs(), QuietMs * 1000LL);
    // Bytes not yet quiet long enough become a line at a later look.
    if (capture_.pendingBytes() > 0 && isVisible())
        refreshTimer_.start();
    if (pauseButton->isChecked())
        return;
    QScrollBar* bar = view->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    model_->sync();
    if (following)
        static_cast<AppendingView*>(view)->followNewest();
}

void MonitorWindow::setPauseCaption()
{
    // As the trend window: the button says what a click does.
    pauseButton->setText(pauseButton->isChecked() ? tr("继续") : tr("暂停"));
    pauseButton->setAccessibleName(pauseButton->text());
}

void MonitorWindow::onPauseToggled(bool paused)
{
    setPauseCaption();
    if (!paused) {
        model_->rebuild();
        view->scrollToBottom();
    }
}

void MonitorWindow::onClear()
{
    // Also drops bytes still pending. The model is rebuilt afterwards, even when paused, so it
    // doesn't go on showing cleared lines.
    capture_.clear();
    model_->rebuild();
    if (onClear_)
        onClear_();
}

bool MonitorWindow::saveTo(const QString& path)
{
    capture_.settleQuiet(lineTimeNowUs(), 0);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString header = tr("时间") + QLatin1Char('\t') + tr("方向") + QLatin1Char('\t') + tr("设备")
                           + QLatin1Char('\t') + tr("字节")
                           + QLatin1Char('\t') + tr("说明") + QLatin1Char('\n');
    file.write(header.toUtf8());
    for (const TrafficFramePtr& frame : capture_.frames())
        file.write((TrafficModel::lineText(*frame) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

void MonitorWindow::onSave()
{
    // Not exec(): the monitor stays live, and a test can walk the dialog.
    auto* dialog = new QFileDialog(this, tr("保存通讯记录"),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                   tr("文本文件 (*.txt)"));
    dialog->setObjectName(QStringLiteral("saveTrafficDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(QStringLiteral("traffic.txt"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Emitted only when a file is accepted, so cancelling keeps the previous note.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        const bool saved = saveTo(path);
        const QString shown = QDir::toNativeSeparators(path);
        // Keeps the outcome and path rather than the finished text; tr() runs at each call, so
        // retranslate() can word the note again in a new language.
        saveNote_ = [saved, shown] { return saved ? tr("已保存：%1").arg(shown) : tr("保存失败：%1").arg(shown); };
        saveNote->setText(saveNote_());
    });
    dialog->open();
}
