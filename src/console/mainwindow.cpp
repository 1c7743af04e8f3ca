#include "console/mainwindow.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "console/lampwidget.h"
#include "console/periodtimer.h"
#include "console/registerlist.h"
#include "console/settingsstore.h"
#include "modbus/replyassembly.h"
#include "registers/registermap.h"
#include "serial/portname.h"
#include "serial/serialchannel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyleFactory>
#include <QWindow>

namespace {

const char* const Title = "[Quorvel]QRVL_PM2高精度仪表Modbus协议上位机控制程序v2021.9.28";
const char* const PasswordPath = "Software\\QRVL_PM4\\meterPassword";
const char* const DefaultPassword = "9735";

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

QComboBox* dropDownList(QWidget* parent, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    for (const QString& item : items)
        list->addItem(item, item.toInt());
    // An open list reaches well beyond 160 pixels below its control.
    list->setMaxVisibleItems(12);
    return list;
}

QStringList numbers(int from, int to)
{
    QStringList items;
    for (int n = from; n <= to; ++n)
        items << QString::number(n);
    return items;
}

QLineEdit* hiddenBox(QWidget* parent, std::string_view text)
{
    auto* box = new QLineEdit(fromView(text), parent);
    box->hide();
    return box;
}

} // namespace

MainWindow::MainWindow(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , state_(state)
    , settings_(SettingsStore::openUserSettings())
    , store_(std::make_unique<SettingsStore>(*settings_))
{
    Q_INIT_RESOURCE(console);
    setWindowTitle(QString::fromUtf8(Title));
    setWindowIcon(QIcon(QStringLiteral(":/console/meterhost.png")));
    // Without a window frame (or before one is known) the client area is the outer size.
    setFixedSize(OuterWidth, OuterHeight);
    centreOnScreen();

    createControls();
    assembly_ = std::make_unique<ReplyAssembly>(state_, *外形框1, *超级列表框1);

    // Never early: the lamp names "no answer" only once a read may go out again.
    answerWatch_.setTimerType(Qt::PreciseTimer);
    answerWatch_.setSingleShot(true);
    answerWatch_.setInterval(ResponseTimeoutMs);
    connect(&answerWatch_, &QTimer::timeout, this, &MainWindow::onAnswerOverdue);

    connect(读取数据, &QPushButton::clicked, this, [this] { readRegisters(); });
    connect(联机按钮, &QPushButton::clicked, this, &MainWindow::onConnectClicked);
    connect(串口模式切换, &QPushButton::clicked, this, &MainWindow::onModeSwitch);
    connect(发送密码, &QPushButton::clicked, this, &MainWindow::onSendPassword);
    connect(隔几秒, &QLineEdit::textChanged, this, &MainWindow::onSecondsChanged);
    connect(自动读取选择框, &QCheckBox::clicked, this, &MainWindow::onAutoReadClicked);
    connect(时钟1, &PeriodTimer::tick, this, &MainWindow::onFollowUpTick);
    connect(时钟2, &PeriodTimer::tick, this, &MainWindow::onAutoReadTick);
    connect(端口1, &SerialChannel::byteReceived, this, &MainWindow::onByteReceived);
    connect(端口1, &SerialChannel::deviceLost, this, &MainWindow::onDeviceLost);
    connect(超级列表框1, &RegisterList::editBegins, this, &MainWindow::onEditBegin);
    connect(超级列表框1, &RegisterList::editEnds, this, &MainWindow::onEditEnd);
    connect(超级列表框1, &RegisterList::focusedRowChanged, this, &MainWindow::onFocusedRowChanged);
    connect(超级列表框1, &RegisterList::gotFocus, this, &MainWindow::onListGotFocus);
    connect(串口号, &QComboBox::currentIndexChanged, this, &MainWindow::updatePortToolTips);

    // All controls exist and no event has been handled yet.
    onCreated();
}

MainWindow::~MainWindow()
{
    // The channel refers to the settings and feeds the assembly: it goes first.
    delete 端口1;
    端口1 = nullptr;
    // A list destroyed with its editor open still reports the end of the edit.
    disconnect(超级列表框1, nullptr, this, nullptr);
}

void MainWindow::createControls()
{
    读取数据 = place(new QPushButton(QStringLiteral("读取数据"), this), "读取数据", 669, 8, 100, 31);

    std::string password = store_->readSetting(PasswordPath);
    if (password.empty())
        password = DefaultPassword;
    密码框 = place(new QLineEdit(fromView(password), this), "密码框", 672, 16, 48, 20);
    密码框->setEchoMode(QLineEdit::Password);
    密码框->setAlignment(Qt::AlignCenter);
    密码框->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    密码框->setFocusPolicy(Qt::NoFocus);
    密码框->hide();

    发送密码 = place(new QPushButton(QStringLiteral("密码"), this), "发送密码", 728, 8, 48, 31);
    发送密码->setFocusPolicy(Qt::NoFocus);
    发送密码->hide();

    串口模式切换 = place(new QPushButton(QStringLiteral("仪表模式切换"), this), "串口模式切换", 392, 7, 96, 31);
    修改最大限制 = place(hiddenBox(this, RegisterMapTexts::limits), "修改最大限制", 335, 97, 272, 20);

    时钟1 = new PeriodTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));

    数值对应单位 = place(hiddenBox(this, RegisterMapTexts::units), "数值对应单位", 335, 167, 272, 20);
    小数位预设值 = place(hiddenBox(this, RegisterMapTexts::decimals), "小数位预设值", 335, 135, 272, 20);

    数据备注说明 = place(new QPlainTextEdit(fromView(RegisterMapTexts::remarks), this), "数据备注说明", 335, 208, 272, 408);
    数据备注说明->hide();

    // The reply text itself is held by the reply assembly; the box stays empty.
    临时转换框 = place(hiddenBox(this, {}), "临时转换框", 335, 67, 271, 21);

    隔几秒 = place(new QLineEdit(QStringLiteral("3"), this), "隔几秒", 543, 14, 24, 20);
    隔几秒->setAlignment(Qt::AlignCenter);

    自动读取选择框 = place(new QCheckBox(QStringLiteral("每隔     秒自动刷新数据"), this), "自动读取选择框", 497, 13, 160, 24);
    // The seconds box sits in the gap of the caption, drawn above the check box.
    自动读取选择框->stackUnder(隔几秒);

    波特率 = place(dropDownList(this, {"2400", "4800", "9600", "14400", "19200", "38400", "115200"}), "波特率", 197, 13, 64, 20);
    波特率->setCurrentIndex(2);

    超级列表框1 = place(new RegisterList(this), "超级列表框1", 1, 43, 775, 709);

    设备ID = place(dropDownList(this, numbers(1, 50)), "设备ID", 143, 13, 50, 20);
    设备ID->setCurrentIndex(0);

    标签2 = place(new QLabel(QStringLiteral("设备ID:"), this), "标签2", 102, 10, 48, 24);

    时钟2 = new PeriodTimer(this);
    时钟2->setObjectName(QStringLiteral("时钟2"));

    端口1 = new SerialChannel(*settings_, this);
    端口1->setObjectName(QStringLiteral("端口1"));

    外形框1 = place(new LampWidget(this), "外形框1", 270, 13, 20, 20);

    标签7 = place(new QLabel(QStringLiteral("COM:"), this), "标签7", 3, 8, 40, 24);
    QFont bold = 标签7->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    标签7->setFont(bold);

    串口号 = place(dropDownList(this, numbers(1, 20)), "串口号", 44, 12, 50, 20);
    串口号->setCurrentIndex(5);

    联机按钮 = place(new QPushButton(QStringLiteral("联机"), this), "联机按钮", 297, 7, 80, 31);

    updatePortToolTips();
}

void MainWindow::onCreated()
{
    // The native themed look where the platform has one, else Qt's own.
    const QStringList styles = QStyleFactory::keys();
    if (styles.contains(QStringLiteral("windowsvista"), Qt::CaseInsensitive))
        QApplication::setStyle(QStringLiteral("windowsvista"));
    else
        QApplication::setStyle(QStringLiteral("Fusion"));

    state_.editPending = 0;
    state_.editing = 0;
    buildRegisterMap(state_);
    restorePositions();
}

void MainWindow::centreOnScreen()
{
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    QRect outer(0, 0, OuterWidth, OuterHeight);
    outer.moveCenter(where->availableGeometry().center());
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
    setFixedSize(OuterWidth - frame.left() - frame.right(), OuterHeight - frame.top() - frame.bottom());
    centreOnScreen();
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

std::string MainWindow::deviceIdText() const
{
    return 设备ID->currentText().toStdString();
}

void MainWindow::updatePortToolTips()
{
    for (int i = 0; i < 串口号->count(); ++i) {
        const int number = ConversionRules::textToInt(串口号->itemText(i).toStdString());
        串口号->setItemData(i, QStringLiteral("COM%1 → %2").arg(number).arg(portDeviceName(number, *settings_)),
                         Qt::ToolTipRole);
    }
    const int selected = 串口号->currentIndex();
    串口号->setToolTip(selected < 0 ? QString() : 串口号->itemData(selected, Qt::ToolTipRole).toString());
}

void MainWindow::showFault(const QString& fault)
{
    外形框1->setToolTip(QStringLiteral("最近故障：") + fault);
}
