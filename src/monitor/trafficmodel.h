#pragma once

#include "monitor/trafficcapture.h"

#include <QAbstractTableModel>

#include <vector>

// The monitor's lines over the capture's ring: the model holds pointers to the
// frames it shows and follows the ring only when told (sync), so a paused view
// keeps its lines while the ring moves on. Texts are made when a view asks.
class TrafficModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, DeviceColumn, BytesColumn, DescriptionColumn, ColumnCount };
    // Bytes the view shows of a line (a request whole, a reply's head); the
    // tooltip and a saved file have all. Few enough that the meaning gets
    // the room.
    static constexpr std::size_t ShownBytes = 12;

    explicit TrafficModel(const TrafficCapture& capture, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes in what the ring gained and drops what it lost since the last sync.
    void sync();
    // Shows the ring anew, for instance after a pause or a clear.
    void rebuild();

    void setErrorsOnly(bool errorsOnly);
    bool errorsOnly() const { return errorsOnly_; }

    const TrafficFramePtr& frameAt(int row) const { return rows_[std::size_t(row)]; }
    // One line per frame: time, direction, device, bytes and description, tab-separated.
    static QString lineText(const TrafficFrame& frame);

private:
    bool wanted(const TrafficFrame& frame) const;
    // A view asks for a cell's roles one by one, and for a line's cells one
    // after the other: the frame is decoded once for them all.
    const DecodedFrame& decoded(const TrafficFrame& frame) const;

    const TrafficCapture& capture_;
    std::vector<TrafficFramePtr> rows_;
    std::uint64_t lastNumber_ = 0;
    std::uint64_t revision_ = 0;
    bool errorsOnly_ = false;
    mutable std::uint64_t decodedNumber_ = 0; // frame numbers start at 1
    mutable DecodedFrame decoded_;
};
