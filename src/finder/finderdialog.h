#pragma once

#include "finder/parallelscan.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSettings;
class QSpinBox;
class QTreeWidget;

// The meter finder: which ports, baud rates and device IDs to try, the scan's
// progress and what answered. Non-modal; it changes nothing outside itself
// until "使用此设置" hands a find to whoever listens to useRequested.
class FinderDialog final : public QDialog {
    Q_OBJECT
public:
    // settings resolves and holds the COM mapping; it must outlive the dialog.
    explicit FinderDialog(const QSettings& settings, QWidget* parent = nullptr);
    ~FinderDialog() override;

    // The device the window holds open now, empty when none: never scanned.
    void setHeldDevice(std::function<QString()> held) { heldDevice_ = std::move(held); }
    // Called before each showing: the window's device ID at its baud rate goes
    // first (a rate of 0: the ID at 9600), and the port list is read again.
    // Ignored while a scan runs.
    void prepare(int currentDeviceId, int currentBaud = 0);

    // The plan the controls describe now (ports held by the window included).
    ScanPlan plan() const;
    ParallelScan& scanner() { return scanner_; }

    // Ticks the port that opens device, adding it when it is not listed
    // (one the user knows of, such as a pseudo-terminal); unticks the others.
    void selectOnly(const QString& device);
    // Ticks only these baud rates.
    void selectBauds(const std::vector<int>& bauds);
    // Lists and ticks the network address typed (tcp:// or rtu+tcp://), kept
    // in the list while the dialog lives; false, with a note, when it is none.
    bool addAddress(const QString& text);

    void startScan();
    void stopScan();

    QListWidget* ports = nullptr;
    QPushButton* refreshButton = nullptr;
    QLineEdit* addressEdit = nullptr;
    QPushButton* addAddressButton = nullptr;
    std::vector<QCheckBox*> baudBoxes; // in ascending order
    QSpinBox* firstId = nullptr;
    QSpinBox* lastId = nullptr;
    QLabel* idOrderNote = nullptr;
    QCheckBox* stopAtFind = nullptr;
    QCheckBox* slowMeters = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QTreeWidget* results = nullptr;
    QPushButton* useButton = nullptr;
    QPushButton* closeButton = nullptr;

    // What the scan found and the list shows.
    const std::vector<MeterFind>& finds() const { return shownFinds_; }

signals:
    void useRequested(const MeterFind& find);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void retranslate();
    void refreshPorts();
    // description: what the system says of the port, empty when nothing.
    void addPort(const ScanPort& port, const QString& description, bool ticked);
    QString portLabel(const QListWidgetItem* item) const;
    void useSelected();
    void onTrying(const ScanPort& port, int baud, int deviceId);
    void onFound(const MeterFind& find);
    void onSkipped(const ScanPort& port, MeterScanner::Skip why, const QString& detail);
    void onFinished(MeterScanner::End end);
    void setScanning(bool scanning);
    // Notes are worded when shown, so they follow a language change.
    void addNote(std::function<QString()> note);
    QStringList noteLines() const;
    void showNotes();
    static QString findText(const MeterFind& find);
    QString portName(const ScanPort& port) const;

    QGroupBox* portBox_ = nullptr;
    QGroupBox* baudBox_ = nullptr;
    QGroupBox* idBox_ = nullptr;
    QLabel* fromLabel_ = nullptr;
    QLabel* toLabel_ = nullptr;
    QLabel* addressLabel_ = nullptr;

    const QSettings& settings_;
    ParallelScan scanner_;
    std::function<QString()> heldDevice_;
    int currentDeviceId_ = 1;
    int currentBaud_ = 0;
    std::vector<std::function<QString()>> notes_;
    std::vector<MeterFind> shownFinds_;
    // The addresses the user added, in the order added.
    QStringList addresses_;
};
