/*
 * Presents the capture's ring as a flat table in which rows_ shares ownership of the frames, so a
 * line stays readable after the ring has dropped it. Rows change only in rebuild() and sync(),
 * while data() words a cell at the moment a view asks. Between syncs, lastNumber_ remembers the
 * newest frame already examined and revision_ tells whether the ring was altered other than by
 * adding at the end and dropping at the front. The capture is held by reference and must outlive
 * the model.
 */
#include "monitor/trafficmodel.h"

#include "monitor/framedescription.h"

#include <QBrush>
#include <QColor>
#include <QFontDatabase>

#include <algorithm>

namespace {

const QColor SentBackground(0xe4, 0xee, 0xfc);

} // namespace

TrafficModel::TrafficModel(const TrafficCapture& capture, QObject* parent)
    : QAbstractTableModel(parent), capture_(capture)
{
    rebuild();
}

int TrafficModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    // The column is not checked here; the switches below give an empty value for an unknown one.
    const TrafficFrame& frame = *rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case TimeColumn: return FrameDescription::time(frame);
        case DirectionColumn: return FrameDescription::direction(frame);
        case DeviceColumn: return FrameDescription::device(frame, decoded(frame));
        case BytesColumn:
            // Laying out all 267 characters of a reply on every paint, only to
            // elide them, was most of the view's cost; the tooltip has them all.
            return FrameDescription::hex(frame, role == Qt::DisplayRole ? ShownBytes : SIZE_MAX);
        case DescriptionColumn: return FrameDescription::describe(frame, decoded(frame));
        default: return {};
        }
    case Qt::ForegroundRole:
        if (FrameDescription::isError(frame, decoded(frame)))
            return QBrush(QColor(0xC0, 0x00, 0x00));
        return {};
    case Qt::BackgroundRole:
        // What the program sent on a tint of its own, so requests and
        // answers tell apart at a glance.
        if (frame.direction == FrameDirection::Sent && frame.event != TrafficFrame::Event::NoAnswer)
            return QBrush(SentBackground);
        return {};
    case Qt::FontRole:
        if (index.column() == BytesColumn)
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return {};
    default:
        return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn: return tr("时间");
    case DirectionColumn: return tr("方向");
    case DeviceColumn: return tr("设备");
    case BytesColumn: return tr("字节");
    case DescriptionColumn: return tr("说明");
    default: return {};
    }
}

// The reference points at the one cached result, so it holds only until a frame with another
// number is asked for.
const DecodedFrame& TrafficModel::decoded(const TrafficFrame& frame) const
{
    // By number, not address: a frame the ring dropped may leave its memory to a new one.
    if (frame.number != decodedNumber_) {
        decoded_ = frame.decode();
        decodedNumber_ = frame.number;
    }
    return decoded_;
}

// Without the filter nothing is decoded. With it the frame is decoded apart from the cache, which
// keeps the line the view is painting.
bool TrafficModel::wanted(const TrafficFrame& frame) const
{
    return !errorsOnly_ || FrameDescription::isError(frame, frame.decode());
}

void TrafficModel::rebuild()
{
    beginResetModel();
    rows_.clear();
    for (const TrafficFramePtr& frame : capture_.frames()) {
        if (wanted(*frame))
            rows_.push_back(frame);
    }
    // Zero is below every frame number, so after an empty ring the next sync() takes in whatever
    // comes.
    lastNumber_ = capture_.frames().empty() ? 0 : capture_.frames().back()->number;
    revision_ = capture_.revision();
    endResetModel();
}

void TrafficModel::sync()
{
    const auto& frames = capture_.frames();
    // Lines taken back from the end of the ring (a table claimed them) or a
    // clear: rarely, and then the whole view is rebuilt.
    if (capture_.revision() != revision_) {
        // Comparing numbers finds only losses at the front; lines taken back at the end would stay
        // in rows_ beside their replacements.
        rebuild();
        return;
    }
    if (!rows_.empty()) {
        // For an empty ring this lies above every row's number, so all rows go.
        const std::uint64_t oldest = frames.empty() ? lastNumber_ + 1 : frames.front()->number;
        // Rows rise by number but have holes under the filter, hence >= rather than equality. With
        // rows 3, 7, 12 and an oldest frame 8, kept points at 12 and two rows go.
        const auto kept = std::find_if(rows_.begin(), rows_.end(),
                                       [oldest](const TrafficFramePtr& f) { return f->number >= oldest; });
        const int gone = int(kept - rows_.begin());
        if (gone > 0) {
            beginRemoveRows({}, 0, gone - 1);
            rows_.erase(rows_.begin(), kept);
            endRemoveRows();
        }
    }
    std::vector<TrafficFramePtr> added;
    // Walking back from the newest stops at the first known frame, so the cost follows the new
    // lines, not the ring's size.
    for (auto it = frames.rbegin(); it != frames.rend() && (*it)->number > lastNumber_; ++it) {
        if (wanted(**it))
            added.push_back(*it);
    }
    // Filtered-out frames count as examined too; otherwise each sync would decode them again.
    if (!frames.empty())
        lastNumber_ = std::max(lastNumber_, frames.back()->number);
    if (added.empty())
        return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    // Collected newest first, so inserted in reverse to keep rows rising.
    rows_.insert(rows_.end(), added.rbegin(), added.rend());
    endInsertRows();
}

void TrafficModel::setErrorsOnly(bool errorsOnly)
{
    if (errorsOnly == errorsOnly_)
        return;
    errorsOnly_ = errorsOnly;
    // Reads the ring as it is now: lines that only rows_ still held disappear.
    rebuild();
}

QString TrafficModel::lineText(const TrafficFrame& frame)
{
    return FrameDescription::line(frame);
}
