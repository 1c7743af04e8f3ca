#pragma once

#include "backup/registersnapshot.h"
#include "backup/restoreplan.h"
#include "backup/restorerun.h"
#include "backup/settingsfile.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class BackupHost;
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
    // The result beside the values it concerns, so that a run's outcome shows
    // with the register's number in sight; the long texts to the right.
    enum Column { AddressColumn, WriteColumn, NowColumn, FileColumn, ResultColumn, CautionColumn, RemarkColumn, ColumnCount };

    RestoreDialog(BackupHost& host, const QString& fileName, const std::vector<SettingsFile::Entry>& entries,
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
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Every text in the current language: the fixed ones, and those the
    // comparison and the run produced, worded again.
    void retranslate();
    // The register's own caution, then the value a write would carry when
    // the limit clamps the file's.
    QString cautionText(int row) const;
    QString registerCautionText(int row) const;
    std::int32_t limitOf(int address) const;
    void setResult(int row, std::function<QString()> text);
    void setSummary(std::function<QString()> text);
    void onStepStarted(int index);
    void onStepFinished(int index);
    void onRunFinished();
    void setWindowBusy(bool busy);
    QString outcomeText(int index) const;
    // The meter's and the file's values in the current language, marked
    // where they differ; the serial numbers the warning quotes.
    void showValues();
    void fitColumns();

    BackupHost& host_;
    std::vector<SettingsFile::Entry> entries_;
    RegisterValues meterValues_;
    RegisterValues fileValues_;
    bool serialDiffers_ = false;
    bool fileHasSerial_ = false;
    RestorePlan::IdentityDifference identity_;
    // Per row: the clamped value as the table would show it, empty when the
    // file's value is written as it is.
    std::vector<QString> clamped_;
    QString fileName_;
    QString fileSerial_;
    QString meterSerial_;

    QLabel* fileLabel_ = nullptr;
    QLabel* serialWarning_ = nullptr;
    QTableWidget* table_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    // The words of each row's result and of the summary, made again on a
    // language change; empty functions stand for no text.
    std::vector<std::function<QString()>> results_;
    std::function<QString()> summaryText_;

    RestoreRun* run_ = nullptr;
    bool windowBusy_ = false;
};
