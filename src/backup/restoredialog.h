#pragma once

#include "backup/registersnapshot.h"
#include "backup/restorerun.h"
#include "backup/settingsfile.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class MainWindow;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

// The difference between a settings file and the meter, one row per register
// of the file with a tick for those to write; "写入" writes the ticked ones
// with read-back and shows how each went. Non-modal: the window stays usable
// before and after, and its controls that would disturb the run are off
// during it.
class RestoreDialog final : public QDialog {
    Q_OBJECT
public:
    enum Column { AddressColumn, RemarkColumn, NowColumn, FileColumn, WriteColumn, CautionColumn, ResultColumn, ColumnCount };

    RestoreDialog(MainWindow& window, const QString& fileName, const std::vector<SettingsFile::Entry>& entries,
                  const RegisterValues& meterValues);
    ~RestoreDialog() override;

    // The file's registers in row order.
    int rowOf(int address) const;
    bool isTicked(int address) const;
    void setTicked(int address, bool ticked);
    QString resultText(int address) const;
    bool serialDiffers() const { return serialDiffers_; }
    bool running() const { return run_ && run_->running(); }
    const RestoreRun* run() const { return run_; }

    void startWriting();

signals:
    void runFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onStepStarted(int index);
    void onStepFinished(int index);
    void onRunFinished();
    void setWindowBusy(bool busy);
    QString outcomeText(int index) const;

    MainWindow& window_;
    std::vector<SettingsFile::Entry> entries_;
    RegisterValues meterValues_;
    bool serialDiffers_ = false;

    QLabel* serialWarning_ = nullptr;
    QTableWidget* table_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    RestoreRun* run_ = nullptr;
    std::vector<QPointer<QWidget>> disabledWhileBusy_;
};
