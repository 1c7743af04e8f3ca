/*
 * Edits which serial device or network address stands behind each COM number, one settings key per
 * number, and can try an address before it is stored. Choosing a COM number loads its mapping
 * through showMapping(), and OK closes the dialog only if save() accepts the text. A test builds a
 * serial channel, a link on it and a session on that link, sends one read and waits for the
 * session's signals. Each outcome of a started test goes through endTest(), which shows it,
 * enables the button again and releases the three objects later from the event loop.
 */
#include "console/portsettingsdialog.h"

#include "link/portaddress.h"
#include "link/tcplink.h"
#include "registers/registermap.h"
#include "serial/portlink.h"
#include "serial/serialchannel.h"
#include "session/linesession.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

constexpr int ComNumbers = 20;

QString mappingKey(int comNumber)
{
    return QStringLiteral("ports/COM%1").arg(comNumber);
}

} // namespace

PortSettingsDialog::PortSettingsDialog(QSettings& settings, int comNumber, int baud, int deviceId, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , baud_(baud)
    , deviceId_(deviceId)
{
    setObjectName(QStringLiteral("端口设置"));
    setWindowTitle(tr("端口设置"));
    setAccessibleName(windowTitle());
    // The test session reads into this state, so its register map has to be in place before a test
    // runs.
    buildRegisterMap(testState_);

    com_ = new QComboBox(this);
    com_->setObjectName(QStringLiteral("portSettingsCom"));
    com_->setAccessibleName(tr("COM"));
    for (int n = 1; n <= ComNumbers; ++n)
        com_->addItem(QStringLiteral("COM%1").arg(n), n);
    // A number out of range selects the nearest end: 25 becomes 20 and so index 19, 0 becomes 1
    // and so index 0.
    com_->setCurrentIndex(std::clamp(comNumber, 1, ComNumbers) - 1);

    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("portSettingsAddress"));
    address_->setAccessibleName(tr("设备或网络地址"));
    address_->setPlaceholderText(QStringLiteral("/dev/ttyUSB0  tcp://192.168.1.50:502  rtu+tcp://192.168.1.50:4001"));
    address_->setToolTip(tr("串口设备路径，或网关地址：tcp://主机[:502]（Modbus TCP）、rtu+tcp://主机:端口（透传 RTU 帧）；留空为默认设备"));
    address_->setMinimumWidth(360);

    test_ = new QPushButton(tr("测试"), this);
    test_->setObjectName(QStringLiteral("portSettingsTest"));
    test_->setAccessibleName(tr("测试"));
    // Push buttons in a dialog are auto-default, so without this Enter could start a test instead
    // of pressing OK.
    test_->setAutoDefault(false);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("portSettingsResult"));
    result_->setAccessibleName(tr("测试结果"));
    result_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("portSettingsButtons"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("取消"));

    auto* form = new QFormLayout;
    form->addRow(tr("COM:"), com_);
    form->addRow(tr("地址:"), address_);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(test_);
    testRow->addWidget(result_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(testRow);
    layout->addWidget(buttons);

    // Connected after the list is filled and positioned, so those changes do not fire it; the call
    // at the end of the constructor loads the first mapping.
    connect(com_, &QComboBox::currentIndexChanged, this, &PortSettingsDialog::showMapping);
    connect(test_, &QPushButton::clicked, this, &PortSettingsDialog::runTest);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showMapping();
}

PortSettingsDialog::~PortSettingsDialog()
{
    // The session is built on the link and the link on the serial channel, so each goes before
    // what it uses.
    testSession_.reset();
    testLink_.reset();
    testSerial_.reset();
}

int PortSettingsDialog::comNumber() const
{
    return com_->currentData().toInt();
}

// Replaces whatever is in the address box, so text typed for one COM number and not saved is lost
// when another is chosen.
void PortSettingsDialog::showMapping()
{
    const QVariant mapped = settings_.value(mappingKey(comNumber()));
    // Only a plain text value is shown; a missing key, or one that QSettings reads as a list,
    // leaves the box empty.
    address_->setText(mapped.typeId() == QMetaType::QString ? mapped.toString() : QString());
    result_->clear();
}

bool PortSettingsDialog::save()
{
    const QString text = address_->text().trimmed();
    if (text.isEmpty()) {
        // Empty text deletes the key instead of storing an empty mapping.
        settings_.remove(mappingKey(comNumber()));
    } else {
        const PortAddress address = PortAddress::parse(text);
        // Rejected text returns before anything is written, so the earlier mapping stays and the
        // dialog remains open.
        if (address.kind != PortAddress::Kind::Device && !address.isNetwork()) {
            result_->setText(tr("地址无效：%1").arg(text));
            return false;
        }
        settings_.setValue(mappingKey(comNumber()), text);
    }
    // Written out before the signal, which is also emitted when a mapping was removed.
    settings_.sync();
    emit mapped(comNumber());
    return true;
}

// Tests the text as typed, whether or not it was saved. Empty or invalid text ends here with a
// message, before the test objects are touched.
void PortSettingsDialog::runTest()
{
    const QString text = address_->text().trimmed();
    PortAddress address = PortAddress::parse(text);
    if (text.isEmpty()) {
        result_->setText(tr("请输入设备或网络地址"));
        return;
    } else if (address.kind != PortAddress::Kind::Device && !address.isNetwork()) {
        result_->setText(tr("地址无效：%1").arg(text));
        return;
    }
    // What an earlier test left is taken down from the session backwards, before the channel it
    // stands on is replaced.
    testSession_.reset();
    testLink_.reset();
    testSerial_ = std::make_unique<SerialChannel>(settings_);
    testSerial_->setBaudRate(baud_);
    testLink_ = std::make_unique<PortLink>(*testSerial_);
    testLink_->setAddress(address);
    testSession_ = std::make_unique<LineSession>(*testLink_, testState_);
    testSession_->setDeviceId(deviceId_);
    // Keeps a second test from starting, and also tells the delayed cleanup in endTest() that a
    // test is running.
    test_->setEnabled(false);
    result_->setText(tr("正在测试…"));
    // A gateway is waited for here, at most its connect timeout.
    if (!testSession_->open()) {
        const QString why = testLink_->isNetwork() ? testLink_->lastOpenError() : testSerial_->lastOpenError();
        endTest(tr("无法打开：%1").arg(why.isEmpty() ? tr("打开失败") : why));
        return;
    }
    // Connected once the line is open and before the read goes out, so no outcome of the read is
    // missed; whichever signal comes first ends the test.
    connect(testSession_.get(), &LineSession::reading, this,
            [this](const MeterReading& reading) { endTest(tr("读取成功：设备 %1 已应答").arg(reading.deviceId)); });
    connect(testSession_.get(), &LineSession::replyDiscarded, this, [this] { endTest(tr("应答无效")); });
    connect(testSession_.get(), &LineSession::answerOverdue, this, [this] { endTest(tr("仪表无应答")); });
    testSession_->read();
}

void PortSettingsDialog::endTest(const QString& result)
{
    result_->setText(result);
    test_->setEnabled(true);
    if (!testSession_)
        return;
    // One result per test: later signals from this session must not overwrite the text shown.
    disconnect(testSession_.get(), nullptr, this, nullptr);
    // Not from inside the session's own signal.
    QTimer::singleShot(0, this, [this] {
        // A new test may have started before this runs; the button is then disabled, and the
        // objects belong to that test and must stay.
        if (test_->isEnabled()) {
            testSession_.reset();
            testLink_.reset();
            testSerial_.reset();
        }
    });
}
