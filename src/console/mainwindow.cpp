#include "console/mainwindow.h"

#include "alarm/alarmcontrols.h"
#include "app/appstate.h"
#include "app/conversionrules.h"
#include "app/settingkeys.h"
#include "backup/backuptool.h"
#include "console/accessibility.h"
#include "console/controlstyle.h"
#include "console/drawpacer.h"
#include "console/dropdownlist.h"
#include "console/lampwidget.h"
#include "console/registerlist.h"
#include "console/rowfit.h"
#include "console/sentencecheckbox.h"
#include "console/statusnotes.h"
#include "console/striplayout.h"
#include "console/toolwindows.h"
#include "finder/finderdialog.h"
#include "finder/portdiscovery.h"
#include "modbus/modbuswire.h"
#include "modbus/replyassembly.h"
#include "monitor/linkmonitor.h"
#include "record/logcontrols.h"
#include "record/measurementlog.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "registers/renderregisters.h"
#include "serial/portname.h"
#include "serial/portlink.h"
#include "serial/serialchannel.h"
#include "multimeter/metergridmodel.h"
#include "multimeter/multimetercontrols.h"
#include "session/meterreading.h"
#include "session/periodtimer.h"
#include "settings/settingsstore.h"
#include "texts/language.h"
#include "trend/trendcontrols.h"
#ifdef METERHOST_MQTT
#include "alarm/alarmjson.h"
#include "console/mqttstrip.h"
#endif

#include <QApplication>
#include <QCloseEvent>
#include <QShortcut>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

const char* const Title = QT_TRANSLATE_NOOP("MainWindow", "[Quorvel]QRVL_PM2高精度仪表Modbus协议上位机控制程序v2021.9.28");
const char* const DefaultPassword = "9735";

// Beside a strip button's caption, each side.
constexpr int StripButtonPadding = 2;
constexpr int VisibleListItems = 20;

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

template <typename W>
W* place(W* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QComboBox* dropDownList(QWidget* parent, const QStringList& items, QStyle* style)
{
    auto* list = new DropDownList(parent);
    // An open list reaches well beyond 160 pixels below its control, about
    // 20 items at a time, scrolled (the style's popup would show every item).
    list->setStyle(style);
    for (const QString& item : items)
        list->addItem(item, item.toInt());
    list->setMaxVisibleItems(VisibleListItems);
    return list;
}

QStringList numbers(int from, int to)
{
    QStringList items;
    for (int n = from; n <= to; ++n)
        items << QString::number(n);
    return items;
}

// Empty until MainWindow::fillHiddenBoxes().
QLineEdit* hiddenBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->hide();
    return box;
}

// The native themed look where the platform has one, else Qt's own. Before
// any control exists: a change of style afterwards polishes every control again.
void useThemedLook()
{
    const QString wanted = QStyleFactory::keys().contains(QStringLiteral("windowsvista"), Qt::CaseInsensitive)
        ? QStringLiteral("windowsvista")
        : QStringLiteral("Fusion");
    if (QApplication::style()->name().compare(wanted, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(wanted);
}

// The widest texts column 1 can show: every register at its largest raw value,
// with the decimal places of registers 3, 4 and 30 that make them widest.
QStringList widestValueTexts(const AppState& state)
{
    QStringList texts;
    for (const int register2 : {0x0000, 0x4414, 0x0010}) {
        std::vector<std::string> reply(ModbusWire::ReplyLength, "255");
        reply[7] = std::to_string(register2 >> 8);
        reply[8] = std::to_string(register2 & 0xFF);
        AppState scratch;
        scratch.decimalsList = state.decimalsList;
        scratch.unitList = state.unitList;
        scratch.remarkList = state.remarkList;
        MemoryTable table;
        renderRegisters(reply, scratch, table);
        for (int r = 0; r < table.rowCount(); ++r)
            texts << QString::fromStdString(table.getCellText(r, 1));
    }
    return texts;
}

} // namespace

MainWindow::MainWindow(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , state_(state)
    , settings_(SettingsStore::openUserSettings())
    , store_(std::make_unique<SettingsStore>(*settings_))
{
    Q_INIT_RESOURCE(console);
    setObjectName(QStringLiteral("mainWindow"));
    installAccessibility();
    // Before any text is set, so the window opens in its language.
    Language::followWithQtTexts();
    Language::setEnglish(Language::isEnglishChoice(Language::readChoice(*settings_)));
    setWindowIcon(QIcon(QStringLiteral(":/console/meterhost.png")));
    // Before a window frame is known the list view has its first version's size.
    resize(OuterWidth, ClientHeight);

    auto settingsNote = SettingsStore::repairUnreadable(*settings_);
    useThemedLook();
    createControls();
    notes_ = std::make_unique<StatusNotes>(*外形框1, *statusNote);
    notes_->setTimeLabel(statusTime);
    notes_->addSettingsProblem(std::move(settingsNote));

    // The window shows what the session says; the signals of its own are
    // for the tool windows that follow the window.
    session_->setTickingCheck([this] { return 时钟2->period() > 0; });
    session_->setRefreshTimer(时钟2);
    session_->setMinimumGapUs(ConversionRules::textToInt(store_->readSetting(SettingKeys::FrameGapUs)));
    connect(session_, &LineSession::linkStateChanged, this, &MainWindow::showLinkState);
    connect(session_, &LineSession::answerEnded, 外形框1, [lamp = 外形框1] { lamp->setPaintHeld(false); });
    connect(session_, &LineSession::readAsked, this, &MainWindow::onReadAsked);
    connect(session_, &LineSession::reading, this, &MainWindow::onReading);
    tablePacer_ = new DrawPacer(this, [this] { drawNewestTable(); }, this);
    connect(session_, &LineSession::readingReady, this, &MainWindow::onReadingReady);
    connect(session_, &LineSession::replyDiscarded, this, &MainWindow::onDiscarded);
    connect(session_, &LineSession::replyDiscarded, this, &MainWindow::replyDiscarded);
    connect(session_, &LineSession::bytesReceived, this, &MainWindow::bytesReceived);
    connect(session_, &LineSession::bytesReceived, this, [this](const QByteArray& bytes) {
        sniffer_.feed(bytes);
        if (!textModeSaid_ && sniffer_.looksLikeText()) {
            textModeSaid_ = true;
            sayTextMode();
        }
    });
    connect(session_, &LineSession::requestSent, this, &MainWindow::requestSent);
    connect(session_, &LineSession::answerOverdue, this, &MainWindow::onAnswerOverdue);
    connect(session_, &LineSession::answerOverdue, this, &MainWindow::answerOverdue);
    connect(session_, &LineSession::lineLost, this, &MainWindow::onDeviceLost);
    connect(session_, &LineSession::readingsInterrupted, this, &MainWindow::readingsInterrupted);
    connect(session_, &LineSession::writeFinished, this, &MainWindow::onWriteFinished);
    watchGateway();
    connect(session_, &LineSession::inputDropped, this, [this](qint64 total) {
        showFault([total] { return tr("数据来得太快，已丢弃 %1 字节").arg(total); });
    });

    followUpWait_.setSingleShot(true);
    followUpWait_.setInterval(FollowUpWaitMs);
    connect(&followUpWait_, &QTimer::timeout, this, [this] {
        时钟2->setPeriod(refreshPeriod());
        showStatus(QStringLiteral("editing"), {});
    });
    staleWatch_.setSingleShot(true);
    connect(&staleWatch_, &QTimer::timeout, this, &MainWindow::checkStale);

    connect(读取数据, &QPushButton::clicked, this, &MainWindow::onReadClicked);
    connect(联机按钮, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
    connect(串口模式切换, &QPushButton::clicked, this, &MainWindow::onModeSwitch);
    connect(发送密码, &QPushButton::clicked, this, &MainWindow::onSendPassword);
    connect(隔几秒, &QLineEdit::textChanged, this, &MainWindow::onSecondsChanged);
    connect(自动读取选择框, &QCheckBox::clicked, this, &MainWindow::onAutoReadClicked);
    connect(时钟1, &PeriodTimer::tick, this, &MainWindow::onFollowUpTick);
    connect(时钟2, &PeriodTimer::tick, this, &MainWindow::onAutoReadTick);
    connect(超级列表框1, &RegisterList::editBegins, this, &MainWindow::onEditBegin);
    connect(超级列表框1, &RegisterList::editEnds, this, &MainWindow::onEditEnd);
    connect(超级列表框1, &RegisterList::focusedRowChanged, this, &MainWindow::onFocusedRowChanged);
    connect(超级列表框1, &RegisterList::gotFocus, this, &MainWindow::onListGotFocus);
    connect(超级列表框1, &RegisterList::editLeft, this, &MainWindow::onEditLeft);
    connect(串口号, &QComboBox::currentIndexChanged, this, &MainWindow::showPortToolTips);
    connect(设备ID, &QComboBox::currentIndexChanged, this, [this] {
        const int id = ConversionRules::textToInt(deviceIdText().toStdString());
        multiMeter->setSelected(id);
        trendControls->setSelectedMeter(id);
    });

    // All controls exist and no event has been handled yet.
    onCreated();
    multiMeter->setSelected(ConversionRules::textToInt(deviceIdText().toStdString()));
    trendControls->setSelectedMeter(ConversionRules::textToInt(deviceIdText().toStdString()));
    超级列表框1->fitColumnTo(1, widestValueTexts(state_));
    retranslate();
    orderTabs();
    afterFirstPaint([this] { fillHiddenBoxes(); });
    toolWindows_ = new ToolWindows(*this, *settings_);
    toolWindows_->watchButtons(*this);
    createShortcuts();
    resize(width(), ClientHeight + stripGrowth());
    const QByteArray place = settings_->value(ToolWindows::settingKey(this)).toByteArray();
    placeRestored_ = !place.isEmpty() && restoreGeometry(place);
    if (!placeRestored_)
        centreOnScreen();
    placed_ = geometry();
}

void MainWindow::createShortcuts()
{
    const auto key = [this](const QKeySequence& sequence, auto&& what) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, what);
    };
    key(QKeySequence(Qt::Key_F5), [this] {
        if (读取数据->isEnabled())
            读取数据->click();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        if (logControls->check->isEnabled())
            logControls->check->click();
    });
}

void MainWindow::afterFirstPaint(std::function<void()> work)
{
    afterFirstPaint_.push_back(std::move(work));
}

void MainWindow::fillHiddenBoxes()
{
    修改最大限制->setText(fromView(RegisterMapTexts::limits));
    数值对应单位->setText(fromView(RegisterMapTexts::units));
    小数位预设值->setText(fromView(RegisterMapTexts::decimals));
    数据备注说明->setPlainText(fromView(RegisterMapTexts::remarks));
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        QTimer::singleShot(0, this, [this] {
            for (auto& work : std::exchange(afterFirstPaint_, {}))
                work();
        });
    }
    // A window of the program's own shows for the first time.
    if (event->type() == QEvent::ChildPolished && toolWindows_)
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()); child && child->isWindow())
            toolWindows_->adopt(child);
    return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    toolWindows_->rememberAll();
    // Only a place the operator chose is kept.
    if (geometry() != placed_ || isMaximized())
        settings_->setValue(ToolWindows::settingKey(this), saveGeometry());
    QWidget::closeEvent(event);
}

int MainWindow::stripGrowth() const
{
    // Rows the strip needs beyond its first make the window taller, not the list shorter.
    return std::max(0, toolStripLayout->heightForWidth(775) - ToolStripHeight);
}

MainWindow::~MainWindow()
{
    // It keeps places in the settings, which go before the tool windows do.
    delete toolWindows_;
    toolWindows_ = nullptr;
    // The channels refer to the settings and feed the session: they go first.
    delete finder_;
    // Its poller works on the session.
    delete multiMeter;
    multiMeter = nullptr;
    delete session_;
    session_ = nullptr;
    delete link_;
    link_ = nullptr;
    delete 端口1;
    端口1 = nullptr;
    // A list destroyed with its editor open still reports the end of the edit.
    disconnect(超级列表框1, nullptr, this, nullptr);
}

void MainWindow::createControls()
{
    // Captions are set by retranslate(), in the window's language.
    读取数据 = place(new QPushButton(this), "读取数据", 669, 8, 100, 31);

    std::string password = store_->readSetting(SettingKeys::Password);
    if (password.empty())
        password = DefaultPassword;
    密码框 = place(new QLineEdit(fromView(password), this), "密码框", 672, 16, 48, 20);
    密码框->setEchoMode(QLineEdit::Password);
    密码框->setAlignment(Qt::AlignCenter);
    auto* style = new ControlStyle(this);
    密码框->setStyle(style);
    密码框->setFocusPolicy(Qt::NoFocus);
    密码框->hide();

    发送密码 = place(new QPushButton(this), "发送密码", 728, 8, 48, 31);
    发送密码->setFocusPolicy(Qt::NoFocus);
    发送密码->hide();

    串口模式切换 = place(new QPushButton(this), "串口模式切换", 392, 7, 96, 31);
    修改最大限制 = place(hiddenBox(this), "修改最大限制", 335, 97, 272, 20);

    时钟1 = new PeriodTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));

    数值对应单位 = place(hiddenBox(this), "数值对应单位", 335, 167, 272, 20);
    小数位预设值 = place(hiddenBox(this), "小数位预设值", 335, 135, 272, 20);

    数据备注说明 = place(new QPlainTextEdit(this), "数据备注说明", 335, 208, 272, 408);
    数据备注说明->hide();

    // The reply text itself is held by the reply assembly; the box stays empty.
    临时转换框 = place(hiddenBox(this), "临时转换框", 335, 67, 271, 21);

    隔几秒 = place(new QLineEdit(QStringLiteral("3"), this), "隔几秒", 543, 14, SecondsBoxWidth, 20);
    隔几秒->setAlignment(Qt::AlignCenter);

    自动读取选择框 = place(new SentenceCheckBox(QString(), this), "自动读取选择框", 497, 13, 160, 24);
    // The seconds box sits in the gap of the caption, drawn above the check box.
    自动读取选择框->stackUnder(隔几秒);
    自动读取选择框->setInsert(隔几秒, 隔几秒->x());

    波特率 = place(dropDownList(this, {"2400", "4800", "9600", "14400", "19200", "38400", "115200"}, style), "波特率", 197, 13, 64, 20);
    波特率->setCurrentIndex(2);

    超级列表框1 = place(new RegisterList(this), "超级列表框1", 1, 43, 775, 709);

    设备ID = place(dropDownList(this, numbers(1, 50), style), "设备ID", 143, 13, 50, 20);
    设备ID->setCurrentIndex(0);

    标签2 = place(new QLabel(this), "标签2", 102, 10, 48, 24);
    标签2->setBuddy(设备ID);

    时钟2 = new PeriodTimer(this);
    时钟2->setObjectName(QStringLiteral("时钟2"));

    端口1 = new SerialChannel(*settings_, this);
    端口1->setObjectName(QStringLiteral("端口1"));
    link_ = new PortLink(*端口1, this);
    session_ = new LineSession(*link_, state_, this);

    外形框1 = place(new LampWidget(this), "外形框1", 270, 13, 20, 20);

    标签7 = place(new QLabel(this), "标签7", 3, 8, 40, 24);
    QFont bold = 标签7->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    标签7->setFont(bold);

    串口号 = place(dropDownList(this, numbers(1, 20), style), "串口号", 44, 12, 50, 20);
    串口号->setCurrentIndex(5);
    串口号->setIconSize(QSize(8, 8));
    标签7->setBuddy(串口号);

    联机按钮 = place(new QPushButton(this), "联机按钮", 297, 7, 80, 31);
    connectCaption_ = ConnectCaption;
    connect(隔几秒, &QLineEdit::textChanged, this, &MainWindow::updateAutoReadName);
    connect(隔几秒, &QLineEdit::textChanged, this, &MainWindow::fitSecondsBox);

    // The shown controls of the top row, from the left.
    topRow_ = std::make_unique<RowFit>();
    for (QWidget* control : std::initializer_list<QWidget*>{标签7, 串口号, 标签2, 设备ID, 波特率, 外形框1, 联机按钮,
                                                           串口模式切换, 自动读取选择框, 读取数据})
        topRow_->add(control);

    showPortToolTips();
    createToolStrip();
}

void MainWindow::createToolStrip()
{
    toolStrip = place(new QWidget(this), "toolStrip", 1, ToolStripTop, 775, ToolStripHeight);
    auto* stripLayout = new StripLayout(toolStrip);
    stripLayout->setHeightWanted([this] { layoutBody(); });
    toolStripLayout = stripLayout;
    toolStripLayout->setContentsMargins(2, 2, 2, 2);
    // Room for every control of the strip and the counters' widest text.
    toolStripLayout->setSpacing(4);
    // Controls go in from the left in this order: the log, the trend and
    // traffic windows, the meter finder, backup and restore, the language.
    logControls = new LogControls(*settings_, toolStripLayout, this);
    // The log's failures and troubles are said whole in the status line too.
    connect(&logControls->log(), &MeasurementLog::failed, this, [this] {
        showStatus(QStringLiteral("log"), [log = &logControls->log()] { return log->failure(); }, true);
    });
    connect(&logControls->log(), &MeasurementLog::noticeChanged, this, [this] {
        MeasurementLog& log = logControls->log();
        const bool trouble = log.isStalled() || log.droppedLines() > 0 || !log.deletedPath().isEmpty();
        showStatus(QStringLiteral("log"), trouble ? std::function<QString()>([label = logControls->label] {
                       return label->accessibleName();
                   })
                                                  : std::function<QString()>(),
                   true);
    });
    connect(logControls->check, &QCheckBox::toggled, this, [this](bool on) {
        if (on && logControls->log().failure().isEmpty())
            showStatus(QStringLiteral("log"), {});
    });
    connect(session_, &LineSession::reading, logControls,
            [log = logControls](const MeterReading& reading) { log->onTableRendered(reading.bytes(), reading.lineTimeUs); });
    trendControls = new TrendControls([log = logControls] { return log->folder(); }, toolStripLayout, this);
    connect(session_, &LineSession::reading, trendControls, [trend = trendControls](const MeterReading& reading) {
        trend->onTableRendered(reading.deviceId, reading.bytes(), reading.lineTimeUs);
    });
    connect(session_, &LineSession::requestSent, trendControls, &TrendControls::onRequestSent);
    // On an open line it is the asked meter that did not answer; otherwise the line went.
    connect(session_, &LineSession::readingsInterrupted, trendControls, [this] {
        if (session_->isOpen())
            trendControls->onAnswerMissed();
        else
            trendControls->onReadingsInterrupted();
    });
    connect(session_, &LineSession::replyDiscarded, trendControls, &TrendControls::onAnswerMissed);
    // It is given each byte before the session takes it (bytesReceived).
    linkMonitor = new LinkMonitor(*端口1, this);
    linkMonitor->attach(this, ResponseTimeoutMs);
    toolStripLayout->addWidget(linkMonitor->button());
    createFinderButton();
    createPortSettingsMenu();
    createMultiMeterButton();
    logControls->severalMeters = [this] { return multiMeter->several(); };
    new BackupTool(*this, toolStrip);
#ifdef METERHOST_MQTT
    auto* mqtt = new MqttStrip(*settings_, toolStripLayout, this);
    connect(session_, &LineSession::reading, mqtt, &MqttStrip::onReading);
    connect(session_, &LineSession::readingsInterrupted, mqtt, [this, mqtt] { mqtt->onMeterSilent(session_->askedDeviceId()); });
#endif
    alarmControls = new AlarmControls(
        *settings_, *session_, [log = logControls] { return log->folder(); },
        [this] { return ConversionRules::textToInt(deviceIdText().toStdString()); }, this);
    toolStripLayout->addWidget(alarmControls->button());
    // The meter's row in the overview says its alarms too.
    connect(alarmControls, &AlarmControls::alarmsChanged, this,
            [this](int deviceId) { multiMeter->gridModel().setAlarmText(deviceId, alarmControls->activeText(deviceId)); });
#ifdef METERHOST_MQTT
    connect(&alarmControls->monitor(), &AlarmMonitor::alarm, mqtt, [mqtt](const Alarm::Event& event, const QString& text) {
        if (mqtt->isLoaded())
            mqtt->publishEvent(event.deviceId, AlarmJson::eventObject(event, text));
    });
#endif
    connect(alarmControls, &AlarmControls::noteChanged, this,
            [this] {
                if (notes_)
                    notes_->setAlarmNote([alarms = alarmControls] { return alarms->noteText(); });
            });
    languageButton = new QPushButton(toolStrip);
    languageButton->setObjectName(QStringLiteral("languageButton"));
    connect(languageButton, &QPushButton::clicked, this, &MainWindow::onLanguageClicked);
    toolStripLayout->addWidget(languageButton);
    toolStripLayout->addStretch(1);
    // The link counters sit at the right, after the stretch.
    // As high as the strip: with the width they hold, a changing count lays
    // nothing out again.
    const QMargins margins = toolStripLayout->contentsMargins();
    linkMonitor->countersLabel()->setFixedHeight(ToolStripHeight - margins.top() - margins.bottom());
    toolStripLayout->addWidget(linkMonitor->countersLabel());

    // The status line: the time of the note shown, then the note.
    auto* frame = place(new QFrame(this), "statusLine", 1, ToolStripTop + ToolStripHeight, 775, StatusLineHeight);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    statusLine = frame;
    auto* line = new QHBoxLayout(statusLine);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(8);
    statusTime = new QLabel(statusLine);
    statusTime->setObjectName(QStringLiteral("statusTime"));
    statusTime->setTextFormat(Qt::PlainText);
    statusTime->hide();
    line->addWidget(statusTime);
    statusNote = new QLabel(statusLine);
    statusNote->setObjectName(QStringLiteral("statusNote"));
    statusNote->setAccessibleName(tr("状态提示"));
    statusNote->setTextFormat(Qt::PlainText);
    line->addWidget(statusNote, 1);
}

void MainWindow::onCreated()
{
    // The themed look is already on (useThemedLook).
    state_.editPending = 0;
    state_.editing = 0;
    buildRegisterMap(state_);
    restorePositions();
    updateSecondsHint();
}

void MainWindow::rememberSetting(const char* path, const std::string& text)
{
    // Said once, in the lamp's tooltip: the positions will not be remembered.
    if (store_->writeSetting(path, text) != 0)
        return;
    const QString folder = SettingsStore::folderOf(*settings_);
    notes_->addSettingsProblem([folder] { return tr("设置无法保存：文件夹 %1 不可写").arg(folder); });
}

void MainWindow::centreOnScreen()
{
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    const QRect available = where->availableGeometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // A screen too small for the window gets it as large as it has room for,
    // the list view shorter: the strip and the status line stay in sight.
    const QSize room = available.size().shrunkBy(frame);
    const QSize client = size().boundedTo(room).expandedTo(minimumSize());
    if (client != size())
        resize(client);
    QRect outer(QPoint(0, 0), client.grownBy(frame));
    outer.moveCenter(available.center());
    // On a screen lower than the window the caption stays reachable.
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    move(outer.topLeft());
}

void MainWindow::fitOuterSize()
{
    if (outerSizeFitted_ || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    outerSizeFitted_ = true;
    // The outer width of the description, frame included; the list view at
    // its first version's size, the strip and the status line below it.
    openingWidth_ = OuterWidth - frame.left() - frame.right();
    if (placeRestored_)
        return;
    resize(std::max(openingWidth_, minimumWidth()), ClientHeight + stripGrowth());
    updateMinimumSize();
    centreOnScreen();
    placed_ = geometry();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBody();
}

void MainWindow::layoutBody()
{
    if (!toolStrip || !statusLine)
        return;
    // The list view's first version's width at the opening width, and the
    // window's growth beyond it.
    const int bodyWidth = std::max(775 + width() - openingWidth_, 1);
    const int stripHeight = std::max(ToolStripHeight, toolStripLayout->heightForWidth(bodyWidth));
    const int statusTop = height() - StatusLineHeight;
    const int stripTop = statusTop - stripHeight;
    超级列表框1->setGeometry(1, 43, bodyWidth, std::max(stripTop - 1 - 43, 0));
    toolStrip->setGeometry(1, stripTop, bodyWidth, stripHeight);
    statusLine->setGeometry(1, statusTop, bodyWidth, StatusLineHeight);
}

void MainWindow::updateMinimumSize()
{
    // As wide as the top row needs (its controls keep their places), as high
    // as the list view with its header and MinimumRows rows.
    int right = 0;
    for (QWidget* control : std::initializer_list<QWidget*>{标签7, 串口号, 标签2, 设备ID, 波特率, 外形框1, 联机按钮, 串口模式切换,
                                                           自动读取选择框, 隔几秒, 读取数据})
        right = std::max(right, control->geometry().right());
    const int margin = openingWidth_ - 775;
    const int width = std::max(right + margin, toolStrip->minimumWidth() + margin);
    const int row = 超级列表框1->textRowHeight();
    // A horizontal scroll bar may take its height too.
    const int bar = 超级列表框1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, 超级列表框1);
    const int list = 超级列表框1->header()->sizeHint().height() + MinimumRows * row + bar + 2 * 超级列表框1->frameWidth();
    const int bodyWidth = width - margin;
    const int strip = std::max(ToolStripHeight, toolStripLayout->heightForWidth(bodyWidth));
    setMinimumSize(width, 43 + list + 1 + strip + StatusLineHeight);
}

void MainWindow::showStatus(const QString& source, std::function<QString()> text, bool error)
{
    notes_->say(source, std::move(text), error);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitOuterSize();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager tells the frame only once it has framed the window.
    fitOuterSize();
}

void MainWindow::setSelectedPosition(QComboBox* list, int position)
{
    if (position > list->count() - 1)
        position = list->count() - 1;
    if (position < -1)
        position = -1;
    list->setCurrentIndex(position);
}

QString MainWindow::deviceIdText() const
{
    return 设备ID->currentText();
}

int MainWindow::portNumber() const
{
    return 端口1->portNumber();
}

QString MainWindow::portDevice() const
{
    return 端口1->deviceName();
}

QString MainWindow::saveFolder() const
{
    return logControls->folder();
}

void MainWindow::addToolButton(QPushButton* button)
{
    button->setParent(toolStrip);
    if (toolWindows_)
        toolWindows_->watchButtons(*toolStrip);
    // With the other buttons, before the stretch and the counters after it.
    int at = toolStripLayout->count();
    for (int i = 0; i < toolStripLayout->count(); ++i)
        if (toolStripLayout->itemAt(i)->spacerItem())
            at = i;
    toolStripLayout->insertWidget(at, button);
}

void MainWindow::setReadingPaused(bool paused)
{
    // Nothing to resume once the window is on its way out.
    if (!session_)
        return;
    if (paused) {
        时钟2->setPeriod(0);
        const QList<QWidget*> controls{超级列表框1, 读取数据, 自动读取选择框, 隔几秒, 设备ID, 联机按钮, 串口模式切换,
                                       findChild<QWidget*>(QStringLiteral("备份参数")),
                                       findChild<QWidget*>(QStringLiteral("恢复参数"))};
        for (QWidget* control : controls)
            if (control && control->isEnabled()) {
                control->setEnabled(false);
                disabledWhilePaused_.emplace_back(control);
            }
        return;
    }
    for (const QPointer<QWidget>& control : disabledWhilePaused_)
        if (control)
            control->setEnabled(true);
    disabledWhilePaused_.clear();
    时钟2->setPeriod(refreshPeriod());
    readRegisters();
}

void MainWindow::updatePortToolTips()
{
    setPresentPorts(PortDiscovery::presentPorts());
}

void MainWindow::setPresentPorts(std::vector<PresentPort> ports)
{
    presentPorts_ = std::move(ports);
    portsLooked_ = true;
    showPortToolTips();
}

namespace {

// The mark of a COM number that leads to a port present now.
QIcon presentMark()
{
    QPixmap dot(8, 8);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x00, 0x70, 0x00));
    painter.setBrush(QColor(0x00, 0xC0, 0x00));
    painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
    return QIcon(dot);
}

} // namespace

void MainWindow::showPortToolTips()
{
    std::vector<int> presentNumbers;
    for (const PresentPort& port : presentPorts_)
        for (int n : PortDiscovery::comNumbersFor(port.systemLocation, *settings_))
            presentNumbers.push_back(n);
    static const QIcon mark = presentMark();
    for (int i = 0; i < 串口号->count(); ++i) {
        const int number = ConversionRules::textToInt(串口号->itemText(i).toStdString());
        const bool there = std::find(presentNumbers.begin(), presentNumbers.end(), number) != presentNumbers.end();
        QString tip = QStringLiteral("COM%1 → %2").arg(number).arg(portDeviceName(number, *settings_));
        if (there)
            tip += tr("（本机存在）");
        串口号->setItemData(i, tip, Qt::ToolTipRole);
        串口号->setItemIcon(i, there ? mark : QIcon());
    }
    const int selected = 串口号->currentIndex();
    const QString present = portsLooked_ ? PortDiscovery::presentPortsText(presentPorts_, *settings_) : QString();
    const QString item = selected < 0 ? QString() : 串口号->itemData(selected, Qt::ToolTipRole).toString();
    串口号->setToolTip(item.isEmpty() || present.isEmpty() ? item + present : item + QLatin1Char('\n') + present);
}

void MainWindow::showFault(std::function<QString()> fault, std::function<QString()> brief)
{
    notes_->fault(std::move(fault), std::move(brief));
}

void MainWindow::retranslate()
{
    setWindowTitle(tr(Title));
    读取数据->setText(tr("读取数据"));
    发送密码->setText(tr("密码"));
    串口模式切换->setText(tr("仪表模式切换"));
    // The run of blanks is where the seconds box stands in the sentence.
    自动读取选择框->setText(tr("每隔     秒自动刷新数据"));
    标签2->setText(tr("设备ID:"));
    标签7->setText(tr("COM:"));
    联机按钮->setText(tr(connectCaption_));
    trendControls->retranslate();
    alarmControls->retranslate();
    findMeterButton->setText(tr("查找仪表"));
    findMeterButton->setAccessibleName(findMeterButton->text());
    portSettingsButton->setText(tr("端口设置…"));
    portSettingsButton->setAccessibleName(portSettingsButton->text());
    multiMeter->retranslate();
    linkMonitor->retranslate();
    languageButton->setText(tr("English"));

    // Lists are named by what they choose; the baud-rate list has no label.
    串口号->setAccessibleName(tr("COM"));
    设备ID->setAccessibleName(tr("设备ID"));
    波特率->setAccessibleName(tr("波特率"));
    隔几秒->setAccessibleName(tr("刷新周期（秒）"));
    超级列表框1->setAccessibleName(tr("寄存器列表"));
    languageButton->setAccessibleName(languageButton->text());
    updateAutoReadName();
    updateSecondsHint();
    showPortToolTips();
    notes_->retranslate();
    fitTexts();
}

void MainWindow::fitSecondsBox()
{
    // As wide as its text needs, never below its first 24 pixels; the caption
    // around it and the controls to its right make room.
    const int frame = 隔几秒->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, 隔几秒);
    const QMargins margins = 隔几秒->textMargins();
    const int needed = 隔几秒->fontMetrics().horizontalAdvance(隔几秒->text()) + 2 * frame + 2 * 2 + margins.left()
                       + margins.right() + 2;
    const int width = std::max(SecondsBoxWidth, needed);
    if (width == 隔几秒->width())
        return;
    隔几秒->resize(width, 隔几秒->height());
    if (!toolStrip)
        return;
    topRow_->apply();
    updateMinimumSize();
}

void MainWindow::updateAutoReadName()
{
    自动读取选择框->setAccessibleName(tr("每隔 %1 秒自动刷新数据").arg(隔几秒->text()));
}

void MainWindow::setConnectCaption(const char* caption)
{
    connectCaption_ = caption;
    联机按钮->setText(tr(caption));
}

void MainWindow::fitTexts()
{
    topRow_->apply();
    // The strip holds many buttons: each as wide as its caption needs rather
    // than the style's smallest push button, so that all fit in one row.
    for (QPushButton* button : toolStrip->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + margin + 2 * frame + 2 * StripButtonPadding);
    }
    // The log's file name has a place of its own: the buttons after it stay
    // put when the log starts, and a long name gives way from its left.
    QToolButton* file = logControls->label;
    const QString sample = QStringLiteral("…140305.csv") + QCoreApplication::translate("LogControls", "：%1 行").arg(99999);
    file->setFixedWidth(std::max(file->fontMetrics().horizontalAdvance(sample) + 12,
                                 file->fontMetrics().horizontalAdvance(QCoreApplication::translate("LogControls", "未记录")) + 12));
    updateMinimumSize();
    layoutBody();
}

void MainWindow::orderTabs()
{
    // Along the top row from the left, then the list, then the tool strip.
    QList<QWidget*> chain{串口号, 设备ID, 波特率, 联机按钮, 串口模式切换, 自动读取选择框, 隔几秒, 读取数据, 超级列表框1};
    for (int i = 0; i < toolStripLayout->count(); ++i) {
        QWidget* item = toolStripLayout->itemAt(i)->widget();
        if (!item)
            continue;
        if (item->focusPolicy() & Qt::TabFocus)
            chain << item;
        for (QWidget* inner : item->findChildren<QWidget*>())
            if (inner->focusPolicy() & Qt::TabFocus)
                chain << inner;
    }
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void MainWindow::onLanguageClicked()
{
    const bool english = !Language::isEnglish();
    if (Language::setEnglish(english))
        Language::storeChoice(*settings_, english ? Language::Choice::English : Language::Choice::Chinese);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
