/*
 * Runs the meter search window: the controls are turned into a ScanPlan, the scanner works through
 * it, and its signals come back as progress, notes and result rows. prepare() takes the main
 * window's ID and rate, words the texts and lists the ports; startScan() reads the controls once
 * and locks them until onFinished(). A result row and the entry of shownFinds_ at the same index
 * belong together, so the two are filled and cleared in step. What would change the port list or
 * start a second scan checks scanner_.isRunning() first.
 */
#include "finder/finderdialog.h"

#include "finder/portdiscovery.h"
#include "finder/scanorder.h"
#include "link/portaddress.h"
#include "texts/language.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Keys of the data behind each row of the port list. plan() and portLabel() rebuild a ScanPort
// from them, so the row's text is for reading only and can be reworded freely.
constexpr int DeviceRole = Qt::UserRole;
constexpr int ComNumberRole = Qt::UserRole + 1;
constexpr int DescriptionRole = Qt::UserRole + 2;
// The rates of the window's baud list, in ascending order; the scan tries 9600 first.
const int Bauds[] = {2400, 4800, 9600, 14400, 19200, 38400, 115200};

// Returns the widget with its own type, so that creating, naming and storing it fit one
// expression.
template <typename W>
W* named(W* widget, const char* objectName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

// Rounds up to whole seconds, so 0:00 appears only when nothing is left: 1 ms gives 0:01, and
// 61200 ms gives 62199 / 1000 = 62, shown as 1:02. Minutes run on past 59, as there is no hour
// field.
QString minutesAndSeconds(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The controls have to exist before prepare() at the end, which writes their texts and fills the
// port list.
FinderDialog::FinderDialog(const QSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), scanner_(settings)
{
    setObjectName(QStringLiteral("finderDialog"));
    setModal(false);
    buildControls();

    // heldDevice_ is looked up at each call, not copied, because setHeldDevice() can set it only
    // after this constructor has run. Without it, or with an empty device, no port counts as held.
    scanner_.setHeldCheck([this](const QString& device) {
        const QString held = heldDevice_ ? heldDevice_() : QString();
        return !held.isEmpty() && PortDiscovery::sameDevice(held, device);
    });
    connect(&scanner_, &ParallelScan::trying, this, &FinderDialog::onTrying);
    connect(&scanner_, &ParallelScan::found, this, &FinderDialog::onFound);
    connect(&scanner_, &ParallelScan::portSkipped, this, &FinderDialog::onSkipped);
    connect(&scanner_, &ParallelScan::finished, this, &FinderDialog::onFinished);
    // The port is captured by value: the note is worded again at later status updates, long after
    // the signal's reference has ended.
    connect(&scanner_, &ParallelScan::portLost, this, [this](const ScanPort& port) {
        addNote([this, port] { return tr("%1 在查找中断开（适配器被拔出？），其余串口继续查找").arg(portName(port)); });
    });
    connect(&scanner_, &ParallelScan::lateAnswerSeen, this, [this](const LateAnswer& late) {
        addNote([this, late] {
            return tr("%1：在 %2 波特率下收到设备ID %3 的应答，但再读一次没有应答，多半是之前某次询问的迟到应答；"
                      "请勾选“慢速仪表”再查找")
                .arg(portName(late.port))
                .arg(late.baud)
                .arg(late.deviceId);
        });
    });
    // The rate stays at its default of 0, for which plan() and the ID note use
    // ScanOrder::FirstBaud, until the caller passes the real settings.
    prepare(currentDeviceId_);
}

FinderDialog::~FinderDialog()
{
    // The scanner's signals must not reach a half-destroyed dialog.
    scanner_.disconnect(this);
    scanner_.stop();
}

// Creates the widgets mostly without words; retranslate() supplies them, so the first showing and
// a language change take the same path. The baud boxes are the exception: their text is the rate
// itself, which plan() and selectBauds() read back as a number.
void FinderDialog::buildControls()
{
    auto* portBox = portBox_ = named(new QGroupBox(this), "finderPortBox");
    ports = named(new QListWidget(portBox), "finderPorts");
    // Three lines at the least, below a scroll area's usual minimum: on a small
    // or scaled screen (960 x 540 at twice the size) the dialog still fits.
    ports->setMinimumHeight(3 * ports->fontMetrics().lineSpacing() + 2 * ports->frameWidth());
    refreshButton = named(new QPushButton(portBox), "finderRefresh");
    // A gateway is not detected: its address is typed.
    addressLabel_ = named(new QLabel(portBox), "finderAddressLabel");
    addressEdit = named(new QLineEdit(portBox), "finderAddress");
    // Lets eventFilter() see Return before the edit, and after it the dialog, can act on it.
    addressEdit->installEventFilter(this);
    addressLabel_->setBuddy(addressEdit);
    addAddressButton = named(new QPushButton(portBox), "finderAddAddress");
    // Push buttons in a QDialog are auto-default and can take Return over from the default button;
    // this one opts out.
    addAddressButton->setAutoDefault(false);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(refreshButton);
    portRow->addSpacing(12);
    portRow->addWidget(addressLabel_);
    portRow->addWidget(addressEdit, 1);
    portRow->addWidget(addAddressButton);
    auto* portLayout = new QVBoxLayout(portBox);
    portLayout->addWidget(ports);
    portLayout->addLayout(portRow);

    auto* baudBox = baudBox_ = named(new QGroupBox(this), "finderBaudBox");
    auto* baudLayout = new QGridLayout(baudBox);
    int column = 0;
    for (int baud : Bauds) {
        auto* box = new QCheckBox(QString::number(baud), baudBox);
        box->setObjectName(QStringLiteral("finderBaud%1").arg(baud));
        box->setAccessibleName(box->text());
        box->setChecked(true);
        // Four boxes to a row: 2400 to 14400 fill row 0, and 38400, at index 5, lands in row 5 / 4
        // = 1, column 5 % 4 = 1.
        baudLayout->addWidget(box, column / 4, column % 4);
        baudBoxes.push_back(box);
        ++column;
    }

    auto* idBox = idBox_ = named(new QGroupBox(this), "finderIdBox");
    auto* fromLabel = fromLabel_ = named(new QLabel(idBox), "finderFromLabel");
    firstId = named(new QSpinBox(idBox), "finderFirstId");
    // Neither ID box limits the other, so the user can set a first ID above the last. startScan()
    // refuses to run whenever the plan ends up without IDs.
    firstId->setRange(ScanOrder::FirstDeviceId, ScanOrder::LastDeviceId);
    firstId->setValue(ScanOrder::FirstDeviceId);
    fromLabel->setBuddy(firstId);
    auto* toLabel = toLabel_ = named(new QLabel(idBox), "finderToLabel");
    lastId = named(new QSpinBox(idBox), "finderLastId");
    lastId->setRange(ScanOrder::FirstDeviceId, ScanOrder::LastDeviceId);
    lastId->setValue(ScanOrder::LastDeviceId);
    toLabel->setBuddy(lastId);
    idOrderNote = named(new QLabel(idBox), "finderIdOrder");
    idOrderNote->setWordWrap(true);
    auto* idLayout = new QGridLayout(idBox);
    idLayout->addWidget(fromLabel, 0, 0);
    idLayout->addWidget(firstId, 0, 1);
    idLayout->addWidget(toLabel, 0, 2);
    idLayout->addWidget(lastId, 0, 3);
    idLayout->addWidget(idOrderNote, 1, 0, 1, 4);

    stopAtFind = named(new QCheckBox(this), "finderStopAtFind");
    stopAtFind->setChecked(true);
    slowMeters = named(new QCheckBox(this), "finderSlowMeters");
    startButton = named(new QPushButton(this), "finderStart");
    startButton->setDefault(true);
    stopButton = named(new QPushButton(this), "finderStop");
    progress = named(new QProgressBar(this), "finderProgress");
    // Shows an empty bar. A range of 0 to 0 would make Qt draw it as a busy indicator.
    progress->setRange(0, 1);
    progress->setValue(0);
    status = named(new QLabel(this), "finderStatus");
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the progress line and a note from the start, so that nothing
    // above moves when a scan begins to speak.
    status->setMinimumHeight(2 * status->fontMetrics().lineSpacing());

    results = named(new QTreeWidget(this), "finderResults");
    // The finds are a flat table, so no room is needed for expanding arrows.
    results->setRootIsDecorated(false);
    results->header()->setStretchLastSection(true);
    useButton = named(new QPushButton(this), "finderUse");
    closeButton = named(new QPushButton(this), "finderClose");

    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(stopAtFind);
    scanRow->addWidget(slowMeters);
    scanRow->addStretch(1);
    scanRow->addWidget(startButton);
    scanRow->addWidget(stopButton);
    auto* useRow = new QHBoxLayout;
    useRow->addStretch(1);
    useRow->addWidget(useButton);
    useRow->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(portBox);
    layout->addWidget(baudBox);
    layout->addWidget(idBox);
    layout->addLayout(scanRow);
    layout->addWidget(progress);
    layout->addWidget(status);
    layout->addWidget(results, 1);
    layout->addLayout(useRow);
    resize(560, 620);

    connect(refreshButton, &QPushButton::clicked, this, &FinderDialog::refreshPorts);
    // The edit is cleared only on success, so a mistyped address stays there to be corrected.
    connect(addAddressButton, &QPushButton::clicked, this, [this] {
        if (addAddress(addressEdit->text()))
            addressEdit->clear();
    });
    connect(startButton, &QPushButton::clicked, this, &FinderDialog::startScan);
    connect(stopButton, &QPushButton::clicked, this, &FinderDialog::stopScan);
    connect(useButton, &QPushButton::clicked, this, &FinderDialog::useSelected);
    connect(closeButton, &QPushButton::clicked, this, &FinderDialog::close);
    // onFound() selects the first row while the scan still runs, so a selection alone must not
    // enable the button. setScanning() applies the same condition when the scan ends.
    connect(results, &QTreeWidget::itemSelectionChanged, this, [this] {
        useButton->setEnabled(!scanner_.isRunning() && !results->selectedItems().isEmpty());
    });
    connect(results, &QTreeWidget::itemDoubleClicked, this, &FinderDialog::useSelected);
    // Comes last because it enables or disables controls created above.
    setScanning(false);
}

// Every text, set again when the language changes: the fixed ones, the
// port list's, and what the last scan said and found.
void FinderDialog::retranslate()
{
    setWindowTitle(tr("查找仪表"));
    portBox_->setTitle(tr("串口"));
    ports->setAccessibleName(tr("串口"));
    refreshButton->setText(tr("刷新"));
    addressLabel_->setText(tr("网络地址"));
    // Accessible names are copied from the visible texts, so a screen reader follows the language
    // too; each copy must come after its text is set.
    addressEdit->setAccessibleName(addressLabel_->text());
    addressEdit->setPlaceholderText(tr("tcp://主机:端口 或 rtu+tcp://主机:端口"));
    addAddressButton->setText(tr("添加地址"));
    baudBox_->setTitle(tr("波特率"));
    idBox_->setTitle(tr("设备ID"));
    fromLabel_->setText(tr("从"));
    firstId->setAccessibleName(fromLabel_->text());
    toLabel_->setText(tr("到"));
    lastId->setAccessibleName(toLabel_->text());
    // The rate falls back to FirstBaud just as in plan(), so the note names the combination that
    // the plan is built around.
    idOrderNote->setText(tr("每个串口各自同时查找：先试主窗口的设置（设备ID %1，%2 波特），再试 9600 波特的 1–10，然后其余")
                             .arg(currentDeviceId_)
                             .arg(currentBaud_ > 0 ? currentBaud_ : ScanOrder::FirstBaud));
    stopAtFind->setText(tr("找到后停止"));
    slowMeters->setText(tr("慢速仪表"));
    slowMeters->setToolTip(tr("每次多等 %1 毫秒，给应答慢的仪表").arg(MeterScanner::SlowMeterExtraMs));
    startButton->setText(tr("开始查找"));
    stopButton->setText(tr("停止"));
    progress->setAccessibleName(tr("进度"));
    results->setAccessibleName(tr("查找结果"));
    results->setHeaderLabels({tr("串口"), tr("波特率"), tr("设备ID"), tr("序列号")});
    useButton->setText(tr("使用此设置"));
    closeButton->setText(tr("关闭"));
    const std::initializer_list<QAbstractButton*> buttons{refreshButton, addAddressButton, stopAtFind, slowMeters,
                                                          startButton,   stopButton,       useButton,  closeButton};
    for (QAbstractButton* button : buttons)
        button->setAccessibleName(button->text());
    // Only the wording changes: the rows stay in place with their ticks and data, from which the
    // label is built anew.
    for (int i = 0; i < ports->count(); ++i)
        ports->item(i)->setText(portLabel(ports->item(i)));
    // Column 3 alone depends on the language after a find. The second bound is needed because
    // onFound() creates the row before it stores the find, so for a moment there can be one row
    // more than finds.
    for (int row = 0; row < results->topLevelItemCount() && std::size_t(row) < shownFinds_.size(); ++row) {
        const QString what = findText(shownFinds_[std::size_t(row)]);
        results->topLevelItem(row)->setText(3, what);
        results->topLevelItem(row)->setToolTip(3, what);
    }
    // A scan under way says where it is at its next try.
    if (!scanner_.isRunning() && !notes_.empty())
        showNotes();
}

// Qt sends LanguageChange when a translator is installed or removed. The base class handles the
// event first, then the texts are replaced while ticks, ranges and finds stay.
void FinderDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

bool FinderDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the address adds it rather than starting the scan.
    if (watched == addressEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Going through click()
        // respects the button's disabled state, and returning true stops the key from travelling
        // on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addAddressButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Parses the text and writes the address anew from its parts, so the search for duplicates
// compares one uniform spelling. Adding a known address ticks its row again and counts as success.
// During a scan it returns false without a note.
bool FinderDialog::addAddress(const QString& text)
{
    if (scanner_.isRunning())
        return false;
    const PortAddress address = PortAddress::parse(text);
    if (!address.isNetwork()) {
        // Notes of an earlier scan go first, so the refusal stands alone in the status.
        notes_.clear();
        addNote([text = text.trimmed()] {
            return tr("不是网络地址：“%1”；请输入 tcp://主机:端口 或 rtu+tcp://主机:端口").arg(text);
        });
        showNotes();
        return false;
    }
    // The kind ModbusTcp gives the prefix tcp, the other network kind rtu+tcp. This string is what
    // the scanner parses again when it opens the port.
    const QString device = QStringLiteral("%1://%2:%3")
                               .arg(address.kind == PortAddress::Kind::ModbusTcp ? QStringLiteral("tcp")
                                                                                 : QStringLiteral("rtu+tcp"))
                               .arg(address.host)
                               .arg(address.port);
    for (int i = 0; i < ports->count(); ++i) {
        if (ports->item(i)->data(DeviceRole).toString() == device) {
            ports->item(i)->setCheckState(Qt::Checked);
            return true;
        }
    }
    // A COM number of 0 means none. The address is also kept in addresses_, because refreshPorts()
    // empties the list and restores typed addresses from there.
    addPort({device, 0}, QString(), true);
    addresses_ << device;
    return true;
}

// The two values are stored before retranslate(), since the note on the ID order quotes them. The
// ID range, the baud boxes and the options stay as the user left them.
void FinderDialog::prepare(int currentDeviceId, int currentBaud)
{
    if (scanner_.isRunning())
        return;
    currentDeviceId_ = currentDeviceId;
    currentBaud_ = currentBaud;
    retranslate();
    refreshPorts();
}

// With COM number 3 the name reads "COM3 → " and the device; with 0 it is the device alone. List,
// notes and results share this form, so a port can be recognised across them.
QString FinderDialog::portName(const ScanPort& port) const
{
    return port.comNumber > 0 ? QStringLiteral("COM%1 → %2").arg(port.comNumber).arg(port.device) : port.device;
}

// Constructing the item with the list as parent appends it at once, so the order of calls is the
// order shown. The label comes last, as portLabel() reads the data set just before.
void FinderDialog::addPort(const ScanPort& port, const QString& description, bool ticked)
{
    auto* item = new QListWidgetItem(ports);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    item->setData(DeviceRole, port.device);
    item->setData(ComNumberRole, port.comNumber);
    item->setData(DescriptionRole, description);
    item->setText(portLabel(item));
}

QString FinderDialog::portLabel(const QListWidgetItem* item) const
{
    const QString label =
        portName({item->data(DeviceRole).toString(), item->data(ComNumberRole).toInt()});
    const QString description = item->data(DescriptionRole).toString();
    return description.isEmpty() ? label : tr("%1（%2）").arg(label, description);
}

// Rebuilds the list from three sources: ports present now, the COM mapping and the typed
// addresses, each device once. Only typed addresses keep an earlier unticking; other rows return
// to their default tick.
void FinderDialog::refreshPorts()
{
    if (scanner_.isRunning())
        return;
    // The addresses typed stay, ticked as they were.
    QStringList unticked;
    // Has to run before the clear, which destroys the rows and their ticks. Noting the unticked
    // ones is enough, as an address is otherwise added ticked.
    for (int i = 0; i < ports->count(); ++i) {
        const QString device = ports->item(i)->data(DeviceRole).toString();
        if (addresses_.contains(device) && ports->item(i)->checkState() != Qt::Checked)
            unticked << device;
    }
    ports->clear();
    std::vector<QString> listed;
    // Searches pair by pair because sameDevice() decides whether two paths are one port. It
    // captures listed by reference and so sees devices added later in this method.
    const auto isListed = [&](const QString& device) {
        for (const QString& known : listed) {
            if (PortDiscovery::sameDevice(known, device))
                return true;
        }
        return false;
    };
    // Where a meter most likely is comes first: adapters and the ports a COM
    // number leads to, then the mapped numbers detection does not show
    // (pseudo-terminals, adapters not plugged in now), then the rest.
    std::vector<std::pair<ScanPort, PresentPort>> later;
    for (const PresentPort& present : PortDiscovery::presentPorts()) {
        if (isListed(present.stablePath))
            continue;
        // When several COM numbers lead to one port, the row carries the first of them.
        const std::vector<int> numbers = PortDiscovery::comNumbersFor(present.stablePath, settings_);
        const ScanPort port{present.stablePath, numbers.empty() ? 0 : numbers.front()};
        // Recorded even when the row itself is put off into later; otherwise the pass over the
        // mapped ports could add the same device a second time.
        listed.push_back(present.stablePath);
        if (port.comNumber > 0 || PortDiscovery::isAdapter(present))
            addPort(port, present.description, true);
        else
            later.emplace_back(port, present);
    }
    // If COM3 and COM5 both lead to a device that is already listed, neither adds another row.
    for (const auto& [n, mapped] : PortDiscovery::mappedPorts(settings_)) {
        if (isListed(mapped))
            continue;
        addPort({mapped, n}, QString(), true);
        listed.push_back(mapped);
    }
    // Ports without a COM number that are not adapters come after the mapped ones, and those that
    // likely have no device start unticked, so a scan with the default ticks leaves them out.
    for (const auto& [port, present] : later)
        addPort(port, present.description, !PortDiscovery::likelyNoDevice(present));
    // A typed address that a COM number also maps to has its row already and is not repeated.
    for (const QString& device : addresses_) {
        if (!isListed(device))
            addPort({device, 0}, QString(), !unticked.contains(device));
    }
}

// Goes through all rows even after a match, since the others must lose their ticks. A device added
// here does not enter addresses_, so the next refresh drops it unless it is detected or mapped.
void FinderDialog::selectOnly(const QString& device)
{
    bool listed = false;
    for (int i = 0; i < ports->count(); ++i) {
        QListWidgetItem* item = ports->item(i);
        const bool match = PortDiscovery::sameDevice(item->data(DeviceRole).toString(), device);
        item->setCheckState(match ? Qt::Checked : Qt::Unchecked);
        listed = listed || match;
    }
    if (!listed) {
        const std::vector<int> numbers = PortDiscovery::comNumbersFor(device, settings_);
        const ScanPort port{device, numbers.empty() ? 0 : numbers.front()};
        addPort(port, QString(), true);
    }
}

// Compares the number in each box's text. A rate without a box is ignored, and an empty list
// unticks every box.
void FinderDialog::selectBauds(const std::vector<int>& bauds)
{
    for (QCheckBox* box : baudBoxes)
        box->setChecked(std::find(bauds.begin(), bauds.end(), box->text().toInt()) != bauds.end());
}

// Reads the controls without changing them or judging the result: ports, rates or IDs may be
// empty, and startScan() deals with that.
ScanPlan FinderDialog::plan() const
{
    ScanPlan plan;
    for (int i = 0; i < ports->count(); ++i) {
        const QListWidgetItem* item = ports->item(i);
        if (item->checkState() == Qt::Checked)
            plan.ports.push_back({item->data(DeviceRole).toString(), item->data(ComNumberRole).toInt()});
    }
    std::vector<int> ticked;
    for (const QCheckBox* box : baudBoxes) {
        if (box->isChecked())
            ticked.push_back(box->text().toInt());
    }
    plan.bauds = ScanOrder::bauds(ticked);
    plan.deviceIds = ScanOrder::deviceIds(currentDeviceId_, firstId->value(), lastId->value());
    // A current rate of 0 means the window gave none, and FirstBaud takes its place as the rate to
    // go first.
    plan.tries = ScanOrder::tries(plan.deviceIds, plan.bauds, currentBaud_ > 0 ? currentBaud_ : ScanOrder::FirstBaud,
                                  currentDeviceId_);
    plan.stopAtFirstFind = stopAtFind->isChecked();
    plan.slowMeters = slowMeters->isChecked();
    return plan;
}

// Splits the request in two: wanted is what the controls ask for, runnable is the same without a
// held port. Nothing starts unless runnable has ports, rates and IDs, and the notes name each
// thing that is missing at once.
void FinderDialog::startScan()
{
    if (scanner_.isRunning())
        return;
    ScanPlan wanted = plan();
    notes_.clear();
    // Rows and finds are cleared together, or a row's index would lead to a find of the previous
    // scan.
    results->clear();
    shownFinds_.clear();

    // The window's own port is never touched: a scan would take the line from
    // under a live connection (and the exclusive open would refuse it anyway).
    const QString held = heldDevice_ ? heldDevice_() : QString();
    ScanPlan runnable = wanted;
    runnable.ports.clear();
    for (const ScanPort& port : wanted.ports) {
        if (!held.isEmpty() && PortDiscovery::sameDevice(held, port.device))
            addNote([this, port] { return tr("%1 已由主窗口打开，不查找；请先断开").arg(portName(port)); });
        else
            runnable.ports.push_back(port);
    }
    // Looks at wanted, not runnable: a user whose only ticked port is held gets the note about the
    // held port, not a request to choose one.
    if (wanted.ports.empty())
        addNote([] { return tr("请至少选择一个串口"); });
    if (wanted.bauds.empty())
        addNote([] { return tr("请至少选择一个波特率"); });
    if (wanted.deviceIds.empty())
        addNote([] { return tr("设备ID范围为空"); });
    if (runnable.ports.empty() || runnable.bauds.empty() || runnable.deviceIds.empty()) {
        showNotes();
        return;
    }
    // Locks the controls before the start, not after it. Should the scan end during the call,
    // onFinished() has already unlocked them, and locking afterwards would leave the dialog stuck.
    setScanning(true);
    // Every port goes through all tries: 2 ports with 300 tries each give a range of 0 to 600, the
    // scale on which combinationsDone() is shown.
    progress->setRange(0, int(runnable.ports.size() * runnable.tries.size()));
    progress->setValue(0);
    scanner_.start(runnable);
}

// Leaves the controls alone: they are unlocked in onFinished(), which also words the result.
void FinderDialog::stopScan()
{
    scanner_.stop();
}

// The one switch for the locked and unlocked state. The close button is left out on purpose of
// use: closing is allowed during a scan and stops it.
void FinderDialog::setScanning(bool scanning)
{
    startButton->setEnabled(!scanning);
    stopButton->setEnabled(scanning);
    refreshButton->setEnabled(!scanning);
    addressEdit->setEnabled(!scanning);
    addAddressButton->setEnabled(!scanning);
    ports->setEnabled(!scanning);
    for (QCheckBox* box : baudBoxes)
        box->setEnabled(!scanning);
    firstId->setEnabled(!scanning);
    lastId->setEnabled(!scanning);
    stopAtFind->setEnabled(!scanning);
    slowMeters->setEnabled(!scanning);
    useButton->setEnabled(!scanning && !results->selectedItems().isEmpty());
}

// Only stores the note; it becomes visible with the next showNotes() or onTrying(). The function
// may run many times, so it must own what it words and capture no local by reference.
void FinderDialog::addNote(std::function<QString()> note)
{
    notes_.push_back(std::move(note));
}

QStringList FinderDialog::noteLines() const
{
    QStringList lines;
    for (const auto& note : notes_)
        lines << note();
    return lines;
}

// Replaces the whole status, including a progress line left by onTrying().
void FinderDialog::showNotes()
{
    status->setText(noteLines().join(QLatin1Char('\n')));
}

// An exception or a foreign reply is still a find, since something answered at that address, and
// is told in words. For a meter's reply both forms of the serial number are already in the find,
// so a language change needs no new query.
QString FinderDialog::findText(const MeterFind& find)
{
    if (find.kind == AnswerKind::Exception)
        return tr("异常应答，代码 %1").arg(find.exceptionCode);
    if (find.kind == AnswerKind::ReadReply)
        return tr("Modbus 设备，但不是本仪表的应答");
    return Language::isEnglish() ? find.englishSerialNumber : find.serialNumber;
}

// Rebuilds the whole status at each try, notes first and the progress line last, so a note added
// during the scan appears with the next try.
void FinderDialog::onTrying(const ScanPort& port, int baud, int deviceId)
{
    progress->setValue(scanner_.combinationsDone());
    QStringList lines = noteLines();
    // With several ports running, the line gives their number, and the port, rate and ID are
    // merely those of the latest try.
    const int running = scanner_.portsRunning();
    if (running > 1)
        lines << tr("正在同时查找 %1 个串口，刚试 %2，%3 波特，设备ID %4；剩余约 %5")
                     .arg(running)
                     .arg(portName(port))
                     .arg(baud)
                     .arg(deviceId)
                     .arg(minutesAndSeconds(scanner_.remainingMs()));
    else
        lines << tr("正在尝试 %1，%2 波特，设备ID %3；剩余约 %4")
                     .arg(portName(port))
                     .arg(baud)
                     .arg(deviceId)
                     .arg(minutesAndSeconds(scanner_.remainingMs()));
    status->setText(lines.join(QLatin1Char('\n')));
}

// Appends the row and then the find, which gives both the same index. A rate of 0 marks a gateway,
// which has no baud rate, and shows as a dash.
void FinderDialog::onFound(const MeterFind& find)
{
    const QString what = findText(find);
    auto* item = new QTreeWidgetItem(
        results, {portName(find.port), find.baud > 0 ? QString::number(find.baud) : QStringLiteral("—"), QString::number(find.deviceId), what});
    item->setToolTip(3, what);
    // Column 3 is left out, as the last section stretches to fill the rest.
    for (int column = 0; column < 3; ++column)
        results->resizeColumnToContents(column);
    shownFinds_.push_back(find);
    // Only the first find is selected automatically, so later ones do not take away a selection
    // the user has made.
    if (results->topLevelItemCount() == 1)
        results->setCurrentItem(item);
}

void FinderDialog::onSkipped(const ScanPort& port, MeterScanner::Skip why, const QString& detail)
{
    // Captures the reason as an enum value, not as text, so that its wording follows the language
    // each time the note is shown.
    addNote([this, port, why] {
        using S = MeterScanner::Skip;
        QString reason;
        switch (why) {
        case S::HeldByWindow:
            reason = tr("已由主窗口打开，请先断开");
            break;
        case S::Missing:
            reason = tr("设备不存在");
            break;
        case S::Busy:
            reason = tr("串口被占用");
            break;
        case S::NoPermission:
            reason = tr("无访问权限");
            break;
        case S::Configuration:
            reason = tr("参数设置失败");
            break;
        case S::Other:
            reason = tr("打开失败");
            break;
        }
        return tr("%1：%2，已跳过").arg(portName(port), reason);
    });
    // The detail goes to the tooltip and not into the note; a later skip with a detail replaces
    // it.
    if (!detail.isEmpty())
        status->setToolTip(detail);
}

// Unlocks the controls, adds the closing notes and shows them all, which also removes the last
// progress line.
void FinderDialog::onFinished(MeterScanner::End end)
{
    setScanning(false);
    progress->setValue(scanner_.combinationsDone());
    const int found = results->topLevelItemCount();
    const int unanswered = scanner_.unansweredWithBytes();
    // Told only when nothing was found: then it helps to know that bytes did arrive, as this
    // points to a wrong rate or address rather than a silent line.
    if (unanswered > 0 && found == 0)
        addNote([unanswered] {
            return tr("有 %1 次收到了数据，但不是所问地址的有效应答（波特率不对、地址不同或校验错误）").arg(unanswered);
        });
    // Read now and captured by value, because the note can be worded again when the scanner has
    // moved on to another port.
    const ScanPort lost = scanner_.currentPort();
    addNote([this, end, found, lost] {
        using E = MeterScanner::End;
        switch (end) {
        case E::Found:
            return tr("已找到，查找停止");
        case E::Completed:
            return found > 0 ? tr("查找完成，找到 %1 个").arg(found) : tr("查找完成，未找到仪表");
        case E::Stopped:
            return tr("已停止，找到 %1 个").arg(found);
        case E::PortLost:
            return tr("%1 在查找中断开（适配器被拔出？），查找已结束").arg(portName(lost));
        }
        return QString();
    });
    showNotes();
    useButton->setEnabled(!results->selectedItems().isEmpty());
}

// Reached from the button and from a double click. The button is disabled during a scan but the
// rows are not, hence the check here.
void FinderDialog::useSelected()
{
    if (scanner_.isRunning())
        return;
    const QList<QTreeWidgetItem*> selected = results->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = results->indexOfTopLevelItem(selected.front());
    if (row < 0 || std::size_t(row) >= shownFinds_.size())
        return;
    // A copy, not a reference: a listener that prepares or starts another scan may clear
    // shownFinds_ while it still uses the find.
    const MeterFind find = shownFinds_[std::size_t(row)];
    // Closing comes before the signal, so closeEvent() has stopped the scanner by the time a
    // listener acts on the find, for instance by opening the same port.
    close();
    emit useRequested(find);
}

// Stops the scan first, so it does not go on behind a closed dialog.
void FinderDialog::closeEvent(QCloseEvent* event)
{
    scanner_.stop();
    QDialog::closeEvent(event);
}
