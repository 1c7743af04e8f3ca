/*
 * Compares a settings file with the meter's values, lets the operator tick registers and writes
 * the ticked ones. The constructor sorts the entries and builds one table row for each; from then
 * on a row number indexes entries_, clamped_, results_ and the table alike, while the value arrays
 * go by register address. startWriting turns the ticks into the steps of a RestoreRun, whose
 * signals fill the result column and the progress bar until onRunFinished sums up. Automatic
 * reading in the host window is paused for the length of the run. Results and the summary are kept
 * as functions, so that retranslate can word them again in a new language.
 */
#include "backup/restoredialog.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "backup/backuphost.h"
#include "backup/restoreplan.h"
#include "registers/editvalue.h"
#include "texts/language.h"
#include "texts/remarktranslations.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The length is passed along, so the text need not end at its first zero byte.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The object name stays the same in every language, while retranslate replaces the caption and the
// accessible name.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAccessibleName(text);
    return b;
}

// Without ItemIsEditable in the flags the text can be selected but not changed.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Where the file's value differs from the meter's.
const QColor DiffersBackground(0xff, 0xec, 0xa8);
// The remark's share of the width; a longer one is cut, with its tooltip whole.
constexpr int RemarkWidth = 260;

} // namespace

// Each entry's address must be a valid register number, 0 to 41, since it indexes the value arrays
// and limitList unchecked. The host is kept by reference and has to outlive the dialog. The
// entries and the meter's values are copies, so the caller may drop its own.
RestoreDialog::RestoreDialog(BackupHost& host, const QString& fileName,
                             const std::vector<SettingsFile::Entry>& entries, const RegisterValues& meterValues)
    : QDialog(host.hostWindow())
    , host_(host)
    , entries_(entries)
    , meterValues_(meterValues)
    , fileName_(fileName)
{
    setObjectName(QStringLiteral("restoreDialog"));
    setModal(false);
    // Closing deletes the dialog, so whoever keeps a pointer to it needs one that clears itself,
    // such as BackupTool's QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    // Sorted before any row is built, because the row numbers are fixed from here on. Reordering
    // entries_ later would pair the rows with the wrong clamp texts, results and ticks.
    std::sort(entries_.begin(), entries_.end(),
              [](const SettingsFile::Entry& a, const SettingsFile::Entry& b) { return a.address < b.address; });

    // The file's values shown as the table would show them: registers the file
    // leaves out keep the meter's value, since register 2 governs how 3, 4 and
    // 30 read.
    RegisterValues fileValues = meterValues_;
    for (const SettingsFile::Entry& entry : entries_)
        fileValues[std::size_t(entry.address)] = entry.raw;
    fileValues_ = fileValues;
    // What the writes would carry, clamped to the limits, as the table would show it.
    RegisterValues writtenValues = fileValues;
    for (const SettingsFile::Entry& entry : entries_)
        writtenValues[std::size_t(entry.address)] = std::uint16_t(
            RestorePlan::writtenValue(entry.raw, ConversionRules::textToInt(host_.state().limitList[std::size_t(entry.address)])));
    // Rendered as a whole set, not value by value, so that registers 3, 4 and 30 are shown under
    // the register 2 that would be written with them.
    const MemoryTable written = renderValues(host_.state(), writtenValues);
    identity_ = RestorePlan::identityDifference(entries_, meterValues_);

    for (const SettingsFile::Entry& entry : entries_)
        if (entry.address >= 38 && entry.address <= 40) {
            // One of the three serial registers in the file is enough to count as having a serial
            // number, and one that differs is enough to raise the warning.
            fileHasSerial_ = true;
            serialDiffers_ = serialDiffers_ || entry.raw != meterValues_[std::size_t(entry.address)];
        }

    auto* layout = new QVBoxLayout(this);
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName(QStringLiteral("restoreFile"));
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fileLabel_);

    serialWarning_ = new QLabel(this);
    serialWarning_->setObjectName(QStringLiteral("serialWarning"));
    serialWarning_->setWordWrap(true);
    serialWarning_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    // Shown in the same two cases for which retranslate has a text; with a matching serial number
    // the label stays hidden and empty.
    serialWarning_->setVisible(serialDiffers_ || !fileHasSerial_);
    layout->addWidget(serialWarning_);

    // One text per row, empty where the limit leaves the file's value as it is; cautionText relies
    // on that.
    clamped_.resize(entries_.size());
    table_ = new QTableWidget(int(entries_.size()), ColumnCount, this);
    table_->setObjectName(QStringLiteral("restoreTable"));
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line to a row, all rows alike.
    table_->setWordWrap(false);
    // With fixed sections the rows take the default height that fitColumns works out from the
    // font.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int row = 0; row < int(entries_.size()); ++row) {
        const int address = entries_[std::size_t(row)].address;
        const std::uint16_t fileValue = entries_[std::size_t(row)].raw;
        const std::int32_t limit = ConversionRules::textToInt(host_.state().limitList[std::size_t(address)]);

        // Written as the main table writes it.
        table_->setItem(row, AddressColumn,
                        cell(QStringLiteral("0x") + QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper()));
        table_->setItem(row, RemarkColumn, cell(QString()));
        table_->setItem(row, NowColumn, cell(QString()));
        auto* fileItem = cell(QString());
        fileItem->setToolTip(QString::number(fileValue));
        table_->setItem(row, FileColumn, fileItem);

        if (writtenValues[std::size_t(address)] != fileValue)
            clamped_[std::size_t(row)] = fromUtf8(shownText(written, address));
        // Three things decide this: the address, the file's value and the limit. A row that may
        // not be written gets no ItemIsEnabled, so the operator cannot tick it, and its caution
        // text gives the reason.
        const bool writable = RestorePlan::mayWrite(address, fileValue, limit);
        auto* tick = new QTableWidgetItem;
        tick->setFlags(writable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                                : Qt::ItemIsSelectable);
        // tickedByDefault is asked only for a writable row, so a disabled row starts without a
        // tick whatever the values are.
        const bool ticked = writable
                            && RestorePlan::tickedByDefault(address, fileValue, meterValues_[std::size_t(address)], limit);
        tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        table_->setItem(row, WriteColumn, tick);

        auto* cautionItem = cell(QString());
        // Red marks a register that needs care in itself as well as one whose value the limit
        // would cut.
        if (RestorePlan::cautionFor(address) != RestorePlan::Caution::None || !clamped_[std::size_t(row)].isEmpty())
            cautionItem->setForeground(QColor(0xb0, 0, 0));
        table_->setItem(row, CautionColumn, cautionItem);
        table_->setItem(row, ResultColumn, cell(QString()));
    }
    // An empty function means no result yet. The size must be set before retranslate runs, as that
    // reads an element for each row.
    results_.resize(entries_.size());
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("restoreProgress"));
    // A range of 0 to 0 would make Qt show a busy bar; 0 to 1 at 0 shows an empty one until a run
    // sets the number of steps.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    layout->addWidget(progress_);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("restoreSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The captions are left empty here because retranslate sets them below.
    writeButton_ = button(QString(), "写入", this);
    stopButton_ = button(QString(), "停止", this);
    stopButton_->setEnabled(false);
    closeButton_ = button(QString(), "关闭", this);
    buttons->addWidget(writeButton_);
    buttons->addWidget(stopButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(writeButton_, &QPushButton::clicked, this, &RestoreDialog::startWriting);
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        // There is no run before the first click on the write button. The button is greyed at
        // once, but the rest of the dialog stays as it is until the run reports that it has
        // finished.
        if (run_)
            run_->stop();
        stopButton_->setEnabled(false);
    });
    // Goes through close() and so through closeEvent, which holds the dialog open during a run.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);

    // Last of the setup: it fills the labels, cells and captions made empty above, so they must
    // all exist by now.
    retranslate();
    resize(900, 560);
}

// Words everything in the current language, both at first and after each language change. It
// changes no tick and no value, so it may run in the middle of a run.
void RestoreDialog::retranslate()
{
    setWindowTitle(tr("恢复参数"));
    fileLabel_->setText(tr("文件：%1").arg(fileName_));
    // Must come before the warning below, which quotes the two serial numbers this call sets.
    showValues();
    if (serialDiffers_)
        serialWarning_->setText(tr("注意：此文件来自另一台仪表（文件中序列号 %1，当前仪表序列号 %2）。")
                                    .arg(fileSerial_, meterSerial_));
    else if (!fileHasSerial_)
        serialWarning_->setText(tr("注意：文件中没有序列号，无法确认它来自这台仪表。"));
    // Adds to a warning only where one was set just above. Since that text was replaced a moment
    // ago, repeated language changes do not pile up additions.
    if (identity_.any() && (serialDiffers_ || !fileHasSerial_)) {
        QStringList parts;
        if (identity_.serial)
            parts << tr("序列号（寄存器 38–40）");
        if (identity_.networkAddress)
            parts << tr("IP 地址（寄存器 35–36）");
        if (identity_.port)
            parts << tr("IP 端口号（寄存器 37）");
        serialWarning_->setText(serialWarning_->text() + QLatin1Char(' ')
                                + tr("与当前仪表不同：%1。这些寄存器不会默认勾选。").arg(parts.join(tr("、"))));
    }
    serialWarning_->setAccessibleName(serialWarning_->text());

    table_->setAccessibleName(tr("寄存器对比"));
    // Sized first and filled by column constant, so the order of these lines does not matter.
    QStringList headers(ColumnCount);
    headers[AddressColumn] = tr("寄存器");
    headers[RemarkColumn] = tr("备注");
    headers[NowColumn] = tr("当前值");
    headers[FileColumn] = tr("文件中的值");
    headers[WriteColumn] = tr("写入");
    headers[CautionColumn] = tr("提示");
    headers[ResultColumn] = tr("结果");
    table_->setHorizontalHeaderLabels(headers);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const int address = entries_[std::size_t(row)].address;
        QTableWidgetItem* remark = table_->item(row, RemarkColumn);
        remark->setText(RemarkTranslations::display(fromUtf8(host_.state().remarkList[std::size_t(address)])));
        remark->setToolTip(remark->text());
        table_->item(row, CautionColumn)->setText(cautionText(row));
        // Calling the stored function again gives the same result in the new language; a row
        // without one is cleared.
        const auto& result = results_[std::size_t(row)];
        table_->item(row, ResultColumn)->setText(result ? result() : QString());
    }
    // After the cells and headers have their new texts, since the widths are measured from them.
    fitColumns();

    progress_->setAccessibleName(tr("写入进度"));
    summary_->setText(summaryText_ ? summaryText_() : QString());
    summary_->setAccessibleName(summary_->text());
    writeButton_->setText(tr("写入"));
    stopButton_->setText(tr("停止"));
    closeButton_->setText(tr("关闭"));
    for (QPushButton* b : {writeButton_, stopButton_, closeButton_})
        b->setAccessibleName(b->text());
}

void RestoreDialog::fitColumns()
{
    // Room for the texts and the headers of this language; a remark gets no
    // more than its share.
    table_->resizeColumnsToContents();
    QHeaderView* header = table_->horizontalHeader();
    for (int c = 0; c < ColumnCount; ++c)
        table_->setColumnWidth(c, std::max(table_->columnWidth(c), header->sectionSizeHint(c)));
    // A remark that needs 400 pixels gets 260, and one that needs 180 keeps 180.
    table_->setColumnWidth(RemarkColumn, std::min(table_->columnWidth(RemarkColumn), RemarkWidth));
    // With a font 16 pixels high this asks for 24, unless the header's minimum is larger.
    table_->verticalHeader()->setDefaultSectionSize(
        std::max(table_->verticalHeader()->minimumSectionSize(), table_->fontMetrics().height() + 8));
}

// Fills both value columns and the two serial texts from the raw values. Both tables are rendered
// whole each time, because a new value in register 2 changes how other rows read. It runs again
// after each verified write, once meterValues_ has been updated.
void RestoreDialog::showValues()
{
    const bool english = Language::isEnglish();
    const MemoryTable now = renderValues(host_.state(), meterValues_);
    const MemoryTable file = renderValues(host_.state(), fileValues_);
    for (int row = 0; row < table_->rowCount(); ++row) {
        // The row finds the entry, and the entry's address finds the value in the array and in the
        // rendered table.
        const SettingsFile::Entry& entry = entries_[std::size_t(row)];
        const std::uint16_t meter = meterValues_[std::size_t(entry.address)];
        QTableWidgetItem* nowItem = table_->item(row, NowColumn);
        nowItem->setText(fromUtf8(shownText(now, entry.address, english)));
        nowItem->setToolTip(QString::number(meter));
        table_->item(row, FileColumn)->setText(fromUtf8(shownText(file, entry.address, english)));
        // Raw numbers are compared, not the shown texts, so two values that happen to read alike
        // are still marked when they differ.
        const bool differs = entry.raw != meter;
        for (const int column : {NowColumn, FileColumn}) {
            QTableWidgetItem* item = table_->item(row, column);
            // The empty QVariant takes an earlier highlight away, as when a write has made the
            // meter equal to the file. A clamped write keeps it: with 500 in the file and 300
            // written, the two still differ.
            item->setData(Qt::BackgroundRole, differs ? QVariant(DiffersBackground) : QVariant());
            QFont font = item->font();
            font.setBold(differs && column == FileColumn);
            item->setFont(font);
        }
    }
    fileSerial_ = fromUtf8(english ? englishSerialText(file) : serialText(file));
    meterSerial_ = fromUtf8(english ? englishSerialText(now) : serialText(now));
}

// Qt sends LanguageChange when a translator is installed or removed, which is how an open dialog
// follows the window's language.
void RestoreDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Joins the register's own caution with the clamp note. For a file value of 500 and a limit that
// cuts it to 300, the note gives the shown form of 300 and the raw 300; with both texts present a
// "；" stands between them.
QString RestoreDialog::cautionText(int row) const
{
    const QString caution = registerCautionText(row);
    const int address = entries_[std::size_t(row)].address;
    const std::uint16_t fileValue = entries_[std::size_t(row)].raw;
    // An address that may not be written says so itself.
    if (clamped_[std::size_t(row)].isEmpty() || !RestorePlan::mayWrite(address, fileValue, limitOf(address)))
        return caution;
    const QString clamp = tr("超过写入上限：将写入 %1（原始值 %2）")
                              .arg(clamped_[std::size_t(row)])
                              .arg(RestorePlan::writtenValue(fileValue, limitOf(address)));
    return caution.isEmpty() ? clamp : caution + tr("；") + clamp;
}

// Parsed from the state's text at each call, so it follows the limit list as it stands now.
std::int32_t RestoreDialog::limitOf(int address) const
{
    return ConversionRules::textToInt(host_.state().limitList[std::size_t(address)]);
}

// Takes a table row, not a register address. The result is empty for a register that needs no
// caution.
QString RestoreDialog::registerCautionText(int row) const
{
    const int address = entries_[std::size_t(row)].address;
    const std::uint16_t fileValue = entries_[std::size_t(row)].raw;
    const std::int32_t limit = limitOf(address);
    switch (RestorePlan::cautionFor(address)) {
    case RestorePlan::Caution::DeviceAddress:
        if (RestorePlan::mayWrite(address, fileValue, limit))
            return tr("设备地址：最后写入；写入后仪表改用新地址，设备ID随之改变");
        // Reached only when the address may not be written. A value within 1 to 247 is then put
        // down to the limit, such as 200 against a limit of 100; anything else, such as 0 or 250,
        // is no unicast address at all.
        if (fileValue >= FirstUnicastAddress && fileValue <= LastUnicastAddress)
            return tr("设备地址：文件中的 %1 超过写入上限 %2，不能写入").arg(fileValue).arg(limit);
        return tr("设备地址：文件中的 %1 不是 1 到 247 的地址，不能写入").arg(fileValue);
    case RestorePlan::Caution::Identity:
        // Identity covers registers 35 to 40: from 38 up it is the serial number, below that the
        // network address and port.
        return address >= 38 ? tr("序列号：标识这台仪表，确定要复制时才勾选")
                             : tr("网络地址和端口：标识这台仪表，确定要复制时才勾选");
    case RestorePlan::Caution::OutputMode:
        return tr("输出模式：离开Modbus模式会断开通讯；在设备地址之前、其余寄存器之后写入");
    case RestorePlan::Caution::Calibration:
        return tr("校准值：非专业人士不要修改");
    case RestorePlan::Caution::Measured:
        return tr("测量值或状态：由仪表自己更新");
    // The switch has no default, so a compiler can warn when a new caution is added without a text
    // here.
    case RestorePlan::Caution::None:
        break;
    }
    return {};
}

// Keeps the function for later language changes and shows its text at once. A null function clears
// the cell.
void RestoreDialog::setResult(int row, std::function<QString()> text)
{
    results_[std::size_t(row)] = std::move(text);
    // Read back from results_, since text has been moved from and may be empty.
    const auto& result = results_[std::size_t(row)];
    table_->item(row, ResultColumn)->setText(result ? result() : QString());
    // A result can be longer than any before it; the column never narrows,
    // so the others do not move back and forth during a run.
    const int before = table_->columnWidth(ResultColumn);
    table_->resizeColumnToContents(ResultColumn);
    if (table_->columnWidth(ResultColumn) < before)
        table_->setColumnWidth(ResultColumn, before);
}

// Kept as a function for the same reason as a row's result: retranslate calls it again.
void RestoreDialog::setSummary(std::function<QString()> text)
{
    summaryText_ = std::move(text);
    summary_->setText(summaryText_ ? summaryText_() : QString());
    summary_->setAccessibleName(summary_->text());
}

// A dialog destroyed during a run, for instance along with its parent window, would otherwise
// leave automatic reading paused. After a finished run this does nothing.
RestoreDialog::~RestoreDialog()
{
    setWindowBusy(false);
}

// Returns -1 for an address the file does not have. Addresses taken from a run's steps are found,
// as the steps are made from entries_, so the step handlers use the row unchecked.
int RestoreDialog::rowOf(int address) const
{
    for (std::size_t row = 0; row < entries_.size(); ++row)
        if (entries_[row].address == address)
            return int(row);
    return -1;
}

// An address the file does not have counts as not ticked.
bool RestoreDialog::isTicked(int address) const
{
    const int row = rowOf(address);
    return row >= 0 && table_->item(row, WriteColumn)->checkState() == Qt::Checked;
}

void RestoreDialog::setTicked(int address, bool ticked)
{
    const int row = rowOf(address);
    // An address without a row is ignored.
    if (row >= 0)
        table_->item(row, WriteColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Gives the text in the language now shown. It is empty both for an address without a row and for
// a row without a result.
QString RestoreDialog::resultText(int address) const
{
    const int row = rowOf(address);
    return row < 0 ? QString() : table_->item(row, ResultColumn)->text();
}

void RestoreDialog::startWriting()
{
    // run_ is not cleared when a run ends, because the result and summary functions go on asking
    // it. One dialog therefore makes one run; another restore needs a new dialog.
    if (run_)
        return;
    std::vector<int> ticked;
    for (const SettingsFile::Entry& entry : entries_)
        if (isTicked(entry.address))
            ticked.push_back(entry.address);
    // Returns before anything is locked, so the operator can tick a register and try again.
    if (ticked.empty()) {
        setSummary([] { return tr("没有勾选要写入的寄存器。"); });
        return;
    }
    std::vector<RestoreRun::Step> steps;
    // writeOrder replaces the order of addresses with the order of writing: the output mode after
    // the other registers, and the device address last. The step carries the file's value uncut;
    // the run reports what it really wrote through written().
    for (int address : RestorePlan::writeOrder(ticked))
        steps.push_back({address, entries_[std::size_t(rowOf(address))].raw});

    // Locks the ticks, which then keep showing what this run was asked to write. Ticked rows read
    // "未尝试" until their step starts, so those the run never reaches are already right.
    for (int row = 0; row < table_->rowCount(); ++row) {
        QTableWidgetItem* tick = table_->item(row, WriteColumn);
        tick->setFlags(tick->flags() & ~Qt::ItemIsEnabled);
        if (tick->checkState() == Qt::Checked)
            setResult(row, [] { return tr("未尝试"); });
        else
            setResult(row, nullptr);
    }
    writeButton_->setEnabled(false);
    stopButton_->setEnabled(true);
    // Greys the dialog's own button; closeEvent deals with the window frame's.
    closeButton_->setEnabled(false);
    progress_->setRange(0, int(steps.size()));
    progress_->setValue(0);
    setSummary([] { return tr("正在写入…"); });

    // Paused before the run exists, so that none of the window's own reads falls between its
    // requests.
    setWindowBusy(true);
    // The callback passes a device address from the run to the host and holds the host itself, not
    // the dialog. As a child of the dialog the run lives as long as the functions that ask it for
    // outcomes.
    run_ = new RestoreRun(host_.session(), host_.state(), [host = &host_](int id) { host->followDeviceAddress(id); },
                          std::move(steps), this);
    connect(run_, &RestoreRun::stepStarted, this, &RestoreDialog::onStepStarted);
    connect(run_, &RestoreRun::stepFinished, this, &RestoreDialog::onStepFinished);
    connect(run_, &RestoreRun::finished, this, &RestoreDialog::onRunFinished);
    // Started only after the connections are made, so a signal sent from within start() is not
    // missed.
    run_->start();
}

// index counts steps in writing order, which differs from the row order, so the row is looked up
// by address.
void RestoreDialog::onStepStarted(int index)
{
    const int row = rowOf(run_->steps()[std::size_t(index)].address);
    setResult(row, [] { return tr("正在写入…"); });
    table_->scrollToItem(table_->item(row, ResultColumn));
}

void RestoreDialog::onStepFinished(int index)
{
    const int row = rowOf(run_->steps()[std::size_t(index)].address);
    // Stores the step's index, not its text, and so can ask the run again after a language change.
    setResult(row, [this, index] { return outcomeText(index); });
    // Only a verified write changes meterValues_. After any other outcome the current value column
    // keeps the last value known, and the result is shown in red.
    if (run_->outcome(index) != RestoreRun::Outcome::Verified) {
        table_->item(row, ResultColumn)->setForeground(QColor(0xb0, 0, 0));
    } else {
        // The meter holds the value now: "当前值" says so (and register 2
        // changes how 3, 4 and 30 read).
        meterValues_[std::size_t(run_->steps()[std::size_t(index)].address)] = std::uint16_t(run_->written(index));
        showValues();
    }
    // Failed steps count too: after step 0 of 4 the bar stands at 1.
    progress_->setValue(index + 1);
}

// Words one step's outcome from what the run holds at the time of the call, so it needs run_ to
// exist.
QString RestoreDialog::outcomeText(int index) const
{
    const RestoreRun::Step& step = run_->steps()[std::size_t(index)];
    const int written = run_->written(index);
    switch (run_->outcome(index)) {
    case RestoreRun::Outcome::NotTried:
        return tr("未尝试");
    case RestoreRun::Outcome::Verified:
        // They differ when the limit cut the value: with 500 in the file and a limit of 300 the
        // text reports 300 and says it was cut.
        if (written != step.value)
            return tr("已写入并核对：%1（按写入上限截取）").arg(written);
        return tr("已写入并核对：%1").arg(written);
    case RestoreRun::Outcome::NotConnected:
        return tr("失败：未联机");
    case RestoreRun::Outcome::NoAnswer:
        return tr("失败：仪表无应答");
    case RestoreRun::Outcome::Exception:
        // What detail() means depends on the outcome: here the meter's exception code, for
        // ReadBackDiffers the value read back.
        return tr("失败：仪表拒绝（异常码 %1）").arg(run_->detail(index));
    case RestoreRun::Outcome::WrongAnswer:
        return tr("失败：应答无效");
    case RestoreRun::Outcome::NoReadBack:
        return tr("失败：已写入 %1，读回时仪表无应答").arg(written);
    case RestoreRun::Outcome::ReadBackDiffers:
        return tr("失败：写入 %1，读回 %2").arg(written).arg(run_->detail(index));
    }
    return {};
}

void RestoreDialog::onRunFinished()
{
    // Counted from the run at each call, for the language in use then. With five steps, three
    // verified, one unanswered and one not reached, it gives 3 written, names the failed register
    // with its reason, and ends with 1 not tried.
    setSummary([this] {
        int verified = 0;
        int notTried = 0;
        QString failure;
        for (int i = 0; i < int(run_->steps().size()); ++i) {
            const RestoreRun::Outcome outcome = run_->outcome(i);
            if (outcome == RestoreRun::Outcome::Verified)
                ++verified;
            else if (outcome == RestoreRun::Outcome::NotTried)
                ++notTried;
            else
                failure = tr("寄存器 %1：%2。").arg(run_->steps()[std::size_t(i)].address).arg(outcomeText(i));
        }
        // When the run could not start, the first sentence already says that nothing was written,
        // so the count of untried registers is left out below.
        QString text = run_->startFailed() ? tr("仪表无应答，未写入任何寄存器。")
                                            : tr("已写入并核对 %1 个寄存器。").arg(verified);
        if (!failure.isEmpty())
            text += QLatin1Char(' ') + failure;
        // "已停止" is said only when a stop alone ended the run; after a failure the failure sentence
        // is the explanation.
        if (notTried > 0 && !run_->startFailed())
            text += QLatin1Char(' ')
                    + (run_->stopped() && failure.isEmpty() ? tr("已停止，%1 个未尝试。") : tr("%1 个未尝试。")).arg(notTried);
        return text;
    });
    // The write button stays disabled, since startWriting does nothing once a run exists.
    stopButton_->setEnabled(false);
    closeButton_->setEnabled(true);

    // Automatic reading resumes, and the table shows what the meter holds now.
    setWindowBusy(false);
    // Sent last, so that a listener finds reading resumed and the close button enabled.
    emit runFinished();
}

// The window's own reads, edits and connection would cut into the run.
void RestoreDialog::setWindowBusy(bool busy)
{
    // Tells the host only of changes, so each pause is matched by one resume even though both
    // onRunFinished and the destructor call this.
    if (busy == windowBusy_)
        return;
    windowBusy_ = busy;
    host_.setReadingPaused(busy);
}

void RestoreDialog::closeEvent(QCloseEvent* event)
{
    // Closing mid-run would leave a write unverified: stop first.
    if (running()) {
        // The request to close is dropped, not kept for later: the dialog stays open with its
        // results, and the operator closes it once the run has finished.
        run_->stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
