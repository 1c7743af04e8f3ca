#pragma once

#include "backup/backuphost.h"
#include "console/sentencecheckbox.h"
#include "console/textsniffer.h"
#include "finder/portdiscovery.h"
#include "session/linesession.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;

struct AppState;
class AlarmControls;
class DrawPacer;
class LampWidget;
class LinkMonitor;
class LogControls;
class MultiMeterControls;
class PeriodTimer;
class RegisterList;
class FinderDialog;
struct MeterFind;
class RowFit;
class ReplyAssembly;
class PortLink;
class SerialChannel;
struct MeterReading;
class SettingsStore;
class TrendControls;
class StatusNotes;

// The program's one window. Controls keep their fixed names,
// as members and as object names, and are created in a fixed order. The handlers
// below are the whole console logic; each runs on the user-interface thread to
// its end.
class MainWindow final : public QWidget, public BackupHost {
    Q_OBJECT
public:
    static constexpr int OuterWidth = 785;
    // The window opens with the list view at its first version's place and
    // size, the tool strip (one row of controls) and the status line below it.
    static constexpr int ToolStripTop = 753;
    static constexpr int ToolStripHeight = 32;
    static constexpr int StatusLineHeight = 22;
    static constexpr int ClientHeight = ToolStripTop + ToolStripHeight + StatusLineHeight;
    // The list view shows about this many rows at the window's smallest.
    static constexpr int MinimumRows = 12;
    // The line session's response timeout, which the tool windows wait past.
    static constexpr int ResponseTimeoutMs = LineSession::ResponseTimeoutMs;
    // A table is out of date when older than this, or two periods if longer.
    static constexpr int StaleAfterMs = 3000;
    // The connect button's two captions, untranslated.
    static const char* const ConnectCaption;
    static const char* const DisconnectCaption;

    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() const override { return state_; }
    LineSession& session() const override { return *session_; }
    ReplyAssembly& assembly() const { return session_->assembly(); }
    SettingsStore& settingsStore() const { return *store_; }

    // Sets a drop-down list's selected position: beyond the last item selects
    // the last, -1 or below clears the selection.
    static void setSelectedPosition(QComboBox* list, int position);

    // Connection and remembered settings.
    void onConnectClicked();
    void connectChannel();
    void disconnectChannel();
    void restorePositions();

    // Reading and auto-refresh. A read asked for with the port closed goes
    // nowhere, which the status line says.
    void onReadClicked();
    void readRegisters();
    int refreshPeriod() const;
    void onAutoReadClicked();
    void onSecondsChanged();
    void onAutoReadTick();
    void onFollowUpTick();
    // The follow-up's read is out: automatic reading resumes this long after.
    static constexpr int FollowUpWaitMs = 200;

    // In-place editing and write-back.
    void onEditBegin(int row);
    void onEditEnd(int row, bool cancelled);
    void onFocusedRowChanged();
    void onListGotFocus();
    void onEditLeft();
    void commitEdit();
    // Writes one register as a committed edit does: clamped to its write
    // limit and to 0, sent without testing the lamp (after an answer under
    // way); register 0 also moves the device ID. editRow and editValue hold
    // the row and the clamped value.
    void writeRegister(std::int32_t row, std::int32_t value);
    // The device-ID list shows this ID (as near as it has) and remembers it.
    void followDeviceAddress(int deviceId) override;

    // For backup and restore.
    QWidget* hostWindow() override { return this; }
    void addToolButton(QPushButton* button) override;
    QString saveFolder() const override;
    QString deviceIdText() const override;
    int portNumber() const override;
    QString portDevice() const override;
    // Stops automatic reading and disables the controls that send; resuming
    // enables them, restarts automatic reading and reads.
    void setReadingPaused(bool paused) override;

    // The two text commands. The mode switch asks first while the port is open.
    void onSendPassword();
    void onModeSwitch();
    void switchMode();

    // The meter finder: opens its dialog; a find the user chose sets the three
    // lists (and the port mapping), connects and reads.
    void openFinder();
    void useFoundMeter(const MeterFind& find);
    FinderDialog* finder() const; // null until first opened
    // Sets every text of the window in the current language and makes room
    // for any that would not fit.
    void retranslate();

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
    SentenceCheckBox* 自动读取选择框 = nullptr;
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

    // The tool strip below the list view, for everything beyond the first version.
    QWidget* toolStrip = nullptr;
    QHBoxLayout* toolStripLayout = nullptr;
    // The measurement log's box and file label, first in the strip.
    LogControls* logControls = nullptr;
    // The trend's button; it keeps the readings for the trend window.
    TrendControls* trendControls = nullptr;
    // The alarm limits' button; raised alarms go into the status note.
    AlarmControls* alarmControls = nullptr;
    QPushButton* findMeterButton = nullptr;
    QPushButton* portSettingsButton = nullptr; // "端口设置…"
    // The traffic monitor's button and the link counters in the strip.
    LinkMonitor* linkMonitor = nullptr;
    // "多表": the meters of the line, polled in turn, and their overview.
    MultiMeterControls* multiMeter = nullptr;
    // The status line across the bottom: the newest note, with its time.
    QWidget* statusLine = nullptr;
    QLabel* statusTime = nullptr;
    QLabel* statusNote = nullptr;

    StatusNotes& notes() const { return *notes_; }
    // For any feature: puts a note of its own (source names it) in the status
    // line, newest first, red when error; an empty text takes it away. text is
    // called again when the language changes, so make it with tr().
    void showStatus(const QString& source, std::function<QString()> text, bool error = false);
    // "English" in the Chinese window, "中文" in the English one.
    QPushButton* languageButton = nullptr;

signals:
    // For each rendered table: the checked 89-byte frame it came from and the
    // line time (link/linetime.h) its last byte was read. The list shows the
    // table once the handler that announces it returns, after a read that
    // waited for this answer went out.
    void tableRendered(const QByteArray& frame, qint64 lineTimeUs);
    // After each reply that was not rendered; fault is a ReplyFault, detail
    // its detail (the exception code of a refusal, the bytes of a short reply).
    void replyDiscarded(int fault, int detail);
    // Bytes off the line before the session takes them; a view, copy to keep.
    void bytesReceived(const QByteArray& bytes, qint64 lineTimeUs);
    // After a request or command went out, with the line time it was written.
    void requestSent(const QByteArray& bytes, qint64 lineTimeUs);
    // A request went without any byte in answer for ResponseTimeoutMs.
    void answerOverdue();
    // The meter stopped answering, the line was lost or the operator
    // disconnected: readings before and after do not join.
    void readingsInterrupted();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    void createToolStrip();
    void onCreated();
    // Runs `work` from the event loop once the window has been painted for
    // the first time: what the first sight does not need waits until then.
    void afterFirstPaint(std::function<void()> work);
    // The hidden boxes' texts (their layout is a good part of the start).
    void fillHiddenBoxes();
    void fitOuterSize();
    void centreOnScreen();
    // The list view takes what the top row, the strip and the status line leave.
    void layoutBody();
    void updateMinimumSize();
    int stripGrowth() const;
    // Looks for the ports present (it walks every terminal device the
    // system has: once at start, and when the tooltip is about to show) and
    // shows them with the COM numbers' devices in the COM list's tooltips.
    void updatePortToolTips();
    // The same with the ports found last time.
    void showPortToolTips();
public:
    // The ports found present, as the COM list marks them.
    void setPresentPorts(std::vector<PresentPort> ports);
private:
    void createFinderButton();
    // A gateway's state in the lamp's tooltip; the port settings dialog.
    void watchGateway();
    void createPortSettingsMenu();
    void openPortSettings();
    void createMultiMeterButton();
    void fitTexts();
    void orderTabs();
    void onLanguageClicked();
    void setConnectCaption(const char* caption);
    // The lamp shows what the session says of the line.
    void showLinkState(LineSession::LinkState state);
    void updateAutoReadName();
    void fitSecondsBox();
    static constexpr int SecondsBoxWidth = 24;

    void onDeviceLost();
    void onAnswerOverdue();
    void onReadAsked();
    void onReading(const MeterReading& reading);
    void onReadingReady(const MeterReading& reading);
    // A meter chosen in the overview: the device-ID list follows and the
    // table shows its latest reading from the poll.
    void showMeter(int deviceId);
    void onDiscarded(int fault, int detail);
    void onWriteFinished(int address, int value, LineSession::WriteOutcome outcome, int detail);
    void checkStale();
    int staleAfterMs() const;
    void rememberSetting(const char* path, const std::string& text);
    void updateSecondsHint();
    // The fault is made again in the current language whenever that changes.
    void showFault(std::function<QString()> fault, std::function<QString()> brief = {});


    AppState& state_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<SettingsStore> store_;
    LineSession* session_ = nullptr;
    // What the session talks through: 端口1 or a gateway, by the COM number's mapping.
    PortLink* link_ = nullptr;

    bool outerSizeFitted_ = false;
    // Opened where it was last closed; where it was put, to tell the
    // operator's moves from the program's.
    bool placeRestored_ = false;
    QRect placed_;
    class ToolWindows* toolWindows_ = nullptr;
    void createShortcuts();
    // The client width the window opens at: the list view is 775 wide there.
    int openingWidth_ = OuterWidth;
    // The connect button's caption, untranslated: it tells connect from disconnect.
    const char* connectCaption_ = nullptr;
    std::unique_ptr<RowFit> topRow_;

    std::unique_ptr<StatusNotes> notes_;
    std::string textBeforeEdit_;
    // The row whose committed edit is being written, -1 when none: its
    // failure is said in the note.
    int editWriteRow_ = -1;
    QTimer followUpWait_;

    QPointer<FinderDialog> finder_;
    QPointer<QWidget> modeQuestion_;
    // Text lines where answers should be: the meter is likely in its text mode.
    TextSniffer sniffer_;
    bool textModeSaid_ = false;
    void sayTextMode();
    std::vector<QPointer<QWidget>> disabledWhilePaused_;
    std::vector<PresentPort> presentPorts_;
    // The scan for present ports waits until the window is on screen: it
    // costs a good part of the start.
    bool portsLooked_ = false;
    std::vector<std::function<void()>> afterFirstPaint_;
    bool painted_ = false;

    // The age of the table on screen, once a read has asked for a newer one.
    QElapsedTimer sinceTable_;
    bool readSinceTable_ = false;
    // The list is drawn at most once a screen frame, with the newest reading's
    // frame; the log, the trend and the rest take every reading as it comes.
    DrawPacer* tablePacer_ = nullptr;
    QByteArray newestTable_;
    void drawNewestTable();
    QTimer staleWatch_;
};
