/*
 * Turns the meter list and the poller's results into table cells. Nothing is cached here but the
 * alarm texts: data() looks up the row's device ID in the list, then that ID in the poller, so a
 * view shows new values once a dataChanged signal makes it ask again. The owner must therefore
 * call meterChanged(), refreshAll() or reset() when the sources move. List and poller are held by
 * reference and must outlive the model.
 */
#include "multimeter/metergridmodel.h"

#include "modbus/replyassembly.h"
#include "multimeter/meterlist.h"
#include "record/readingnumbers.h"
#include "session/poller.h"

#include <QColor>
#include <QDateTime>

namespace {

// The register each number column shows.
int registerOf(int column)
{
    switch (column) {
    case MeterGridModel::Voltage: return 3;
    case MeterGridModel::Current: return 4;
    case MeterGridModel::Power: return 6;
    case MeterGridModel::Temperature: return 5;
    case MeterGridModel::Remaining: return 7;
    case MeterGridModel::Percentage: return 11;
    default: return -1;
    }
}

// Goes through the same conversion as the log, from the raw frame to registers to text. r must be
// an index into the converted reading, so callers rule out registerOf()'s -1 first.
QString numberText(const MeterReading& reading, int r)
{
    const ReadingNumbers::Reading numbers =
        ReadingNumbers::numbersOf(ReadingNumbers::registersOfFrame(reading.frame.data(), reading.frame.size()));
    std::string text;
    numbers[std::size_t(r)].appendText(text);
    const std::string_view unit = ReadingNumbers::unitName(r);
    return QString::fromStdString(text) + QString::fromUtf8(unit.data(), qsizetype(unit.size()));
}

// Gives the free functions here the class's translation context.
QString tr(const char* text)
{
    return MeterGridModel::tr(text);
}

// The poller keeps the fault as a plain int, so a value outside the enum is possible; it leaves
// the switch and gets the general text at the end. detail counts only for an exception, where it
// is shown as two hex digits: 2 becomes "02".
QString faultText(int fault, int detail)
{
    switch (ReplyFault(fault)) {
    case ReplyFault::Exception:
        return tr("仪表拒绝：异常码 %1").arg(detail, 2, 16, QLatin1Char('0'));
    case ReplyFault::Crc:
        return tr("CRC 错误");
    case ReplyFault::Incomplete:
        return tr("应答不完整");
    case ReplyFault::WrongHeader:
        return tr("应答格式错误");
    case ReplyFault::OtherDevice:
        return tr("其他设备应答");
    case ReplyFault::Garbled:
    case ReplyFault::None:
        break;
    }
    return tr("应答无法识别");
}

} // namespace

MeterGridModel::MeterGridModel(MeterList& list, const Poller& poller, QObject* parent)
    : QAbstractTableModel(parent)
    , list_(list)
    , poller_(poller)
{
}

int MeterGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so any valid parent gets 0.
    return parent.isValid() ? 0 : int(list_.entries().size());
}

int MeterGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

int MeterGridModel::deviceIdAt(int row) const
{
    // 0 can stand for "no such row" because the list accepts only IDs from 1 up.
    return row >= 0 && row < rowCount() ? list_.entries()[std::size_t(row)].deviceId : 0;
}

int MeterGridModel::rowOf(int deviceId) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (deviceIdAt(row) == deviceId)
            return row;
    return -1;
}

QString MeterGridModel::stateText(int deviceId) const
{
    // An alarm outranks whatever the poll says, even for a meter the poller does not know.
    if (!alarms_.value(deviceId).isEmpty())
        return alarms_.value(deviceId);
    const PolledMeter* meter = poller_.meter(deviceId);
    if (!meter)
        return {};
    switch (meter->outcome) {
    case PolledMeter::Outcome::None:
        return tr("未读取");
    case PolledMeter::Outcome::Reading:
        return tr("正常");
    case PolledMeter::Outcome::Fault:
        return faultText(meter->fault, meter->faultDetail);
    case PolledMeter::Outcome::NoAnswer:
        // lastAnswerMs is on the poller's clock, not the time of day, and negative before the
        // first answer. The difference to the poller's now is applied to the wall clock: with now
        // at 90000 and the last answer at 60000, the text shows the time 30 seconds ago.
        if (meter->lastAnswerMs >= 0)
            return tr("无应答（最后应答 %1）")
                .arg(QDateTime::currentDateTime()
                         .addMSecs(meter->lastAnswerMs - poller_.now())
                         .toString(QStringLiteral("HH:mm:ss")));
        return tr("无应答");
    }
    return {};
}

QVariant MeterGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int id = deviceIdAt(index.row());
    const PolledMeter* meter = poller_.meter(id);
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (column == Id)
            return id;
        if (column == Name)
            return list_.nameOf(id);
        if (column == State)
            return stateText(id);
        // ID, name and state are shown for each listed meter; the columns below need at least one
        // answer.
        if (!meter || meter->lastAnswerMs < 0)
            return {};
        // With the poller at 12500 ms and the last answer at 10000 ms this shows 2.5; the lower
        // bound keeps an age from going negative.
        if (column == Age)
            return tr("%1 秒前").arg(std::max(0.0, double(poller_.now() - meter->lastAnswerMs) / 1000.0), 0, 'f', 1);
        // A meter can have answered without a table to show yet, so its age may stand beside empty
        // number cells.
        if (!meter->last)
            return {};
        const int r = registerOf(column);
        return r >= 0 ? numberText(*meter->last, r) : QVariant();
    }
    // The column is not tested, so the whole row turns red.
    if (role == Qt::ForegroundRole && !alarms_.value(id).isEmpty())
        return QColor(Qt::red);
    if (role == Qt::ToolTipRole && meter)
        return tr("请求 %1 次，数据表 %2 张，故障 %3 次，无应答 %4 次")
            .arg(meter->counters.requests)
            .arg(meter->counters.readings)
            .arg(meter->counters.faults)
            .arg(meter->counters.noAnswers);
    if (role == Qt::TextAlignmentRole && column != Name && column != State)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant MeterGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Id: return tr("ID");
    case Name: return tr("名称");
    case Voltage: return tr("电压");
    case Current: return tr("电流");
    case Power: return tr("功率");
    case Temperature: return tr("温度");
    case Remaining: return tr("剩余容量");
    case Percentage: return tr("百分比");
    case State: return tr("状态");
    case Age: return tr("更新于");
    default: return {};
    }
}

Qt::ItemFlags MeterGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == Name)
        f |= Qt::ItemIsEditable;
    return f;
}

bool MeterGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An invalid index has column -1, so the column test turns it away too.
    if (role != Qt::EditRole || index.column() != Name || index.row() >= rowCount())
        return false;
    // The list trims the name, so what the cell shows afterwards can differ from what was typed.
    // onNamesChanged comes after the change, since its handler saves the list as it then stands.
    list_.setName(deviceIdAt(index.row()), value.toString());
    emit dataChanged(index, index);
    if (onNamesChanged)
        onNamesChanged();
    return true;
}

void MeterGridModel::setAlarmText(int deviceId, const QString& text)
{
    // Marks are kept by device ID, not by row, so they stay with their meter when rows shift after
    // a removal. A mark for an unlisted meter is stored but has no row to repaint.
    if (text.isEmpty())
        alarms_.remove(deviceId);
    else
        alarms_.insert(deviceId, text);
    const int row = rowOf(deviceId);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void MeterGridModel::reset()
{
    // Makes views read all rows again; they also lose their selection and current cell, so this is
    // for list changes only, not for new readings.
    beginResetModel();
    endResetModel();
}

void MeterGridModel::meterChanged(int deviceId)
{
    const int row = rowOf(deviceId);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void MeterGridModel::refreshAll()
{
    // With no rows there is no last cell to name. The headers are announced in either case, as
    // their texts depend on the language.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}
