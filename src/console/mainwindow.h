#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;

struct AppState;
class LampWidget;
class PeriodTimer;
class RegisterList;
class ReplyAssembly;
class SerialChannel;
class SettingsStore;

// The program's one window. Controls keep their fixed names,
// as members and as object names, and are created in a fixed order. The handlers
// below are the whole console logic; each runs on the user-interface thread to
// its end.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int OuterWidth = 785;
    static constexpr int OuterHeight = 779;
    // How long a request may go without a byte in answer before a read is sent
    // although the lamp is red; the port's own timeout.
    static constexpr int ResponseTimeoutMs = 1000;

    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() const { return state_; }
    ReplyAssembly& assembly() const { return *assembly_; }
    SettingsStore& settingsStore() const { return *store_; }

    // Sets a drop-down list's selected position: beyond the last item selects
    // the last, -1 or below clears the selection.
    static void setSelectedPosition(QComboBox* list, int position);

    // Connection and remembered settings.
    void onConnectClicked();
    void connectChannel();
    void disconnectChannel();
    void restorePositions();

    // Reading and auto-refresh.
    void readRegisters();
    int refreshPeriod() const;
    void onAutoReadClicked();
    void onSecondsChanged();
    void onAutoReadTick();
    void onFollowUpTick();

    // In-place editing and write-back.
    void onEditBegin(int row);
    void onEditEnd(int row, bool cancelled);
    void onFocusedRowChanged();
    void onListGotFocus();
    void commitEdit();

    // The two text commands.
    void onSendPassword();
    void onModeSwitch();

    // The controls, in the order they are created.
    QPushButton* 读取数据 = nullptr;
    QLineEdit* 密码框 = nullptr;
    QPushButton* 发送密码 = nullptr;
    QPushButton* 串口模式切换 = nullptr;
    QLineEdit* 修改最大限制 = nullptr;
    PeriodTimer* 时钟1 = nullptr;
    QLineEdit* 数值对应单位 = nullptr;
    QLineEdit* 小数位预设值 = nullptr;
    QPlainTextEdit* 数据备注说明 = nullptr;
    QLineEdit* 临时转换框 = nullptr;
    QLineEdit* 隔几秒 = nullptr;
    QCheckBox* 自动读取选择框 = nullptr;
    QComboBox* 波特率 = nullptr;
    RegisterList* 超级列表框1 = nullptr;
    QComboBox* 设备ID = nullptr;
    QLabel* 标签2 = nullptr;
    PeriodTimer* 时钟2 = nullptr;
    SerialChannel* 端口1 = nullptr;
    LampWidget* 外形框1 = nullptr;
    QLabel* 标签7 = nullptr;
    QComboBox* 串口号 = nullptr;
    QPushButton* 联机按钮 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createControls();
    void onCreated();
    void fitOuterSize();
    void centreOnScreen();
    void updatePortToolTips();

    void readRegisters(bool mayRetryLostReply);
    // Every request and command goes through here, so a missing answer is noticed.
    void sendToMeter(const std::vector<std::uint8_t>& bytes);
    void onByteReceived(int value);
    void onDeviceLost();
    void onAnswerOverdue();
    void showFault(const QString& fault);

    std::string deviceIdText() const;

    AppState& state_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<ReplyAssembly> assembly_;

    bool outerSizeFitted_ = false;

    // The last request sent while the port was open, and whether any byte has
    // arrived since.
    bool awaitingAnswer_ = false;
    QElapsedTimer sinceRequest_;
    QTimer answerWatch_;
    std::uint64_t badRepliesSeen_ = 0;
};
