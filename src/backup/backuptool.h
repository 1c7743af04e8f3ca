#pragma once

#include "backup/filesave.h"
#include "backup/freshread.h"
#include "backup/registersnapshot.h"
#include "backup/settingsfile.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class BackupHost;
class QFileDialog;
class QPushButton;
class RestoreDialog;

// "备份参数" and "恢复参数" in the window's tool strip. A backup reads the 42
// registers anew and saves them where the operator chooses; a restore checks
// a chosen file whole, reads the meter anew and opens the restore dialog.
// Every dialog is opened with open() or show(): the event loop keeps running.
class BackupTool final : public QObject {
    Q_OBJECT
public:
    // Adds the two buttons to the host's tools.
    explicit BackupTool(BackupHost& host, QObject* parent = nullptr);

    // The setting logFolder, else the documents folder's QRVL_PM2, as for the log.
    QString folder() const;
    // QRVL_PM2-<serial>-YYYYMMDD-HHMMSS.csv in folder().
    QString defaultFileName(const MemoryTable& table, const QDateTime& when) const;
    // The file's text for one reading, taken at when.
    QByteArray backupText(const RegisterValues& values, const QDateTime& when) const;
    // Through QSaveFile: on failure nothing of the new file is left and an
    // existing file keeps its old contents; error is errno where known (else
    // 0) and errorText the system's text.
    static bool saveFile(const QString& path, const QByteArray& bytes, int& error, QString& errorText);
    static QString problemText(SettingsFile::Problem problem);
    // The common causes of a failed file operation (errno) in the window's
    // language; empty for any other.
    static QString causeText(int error);
    // causeText(error), else the system's text.
    static QString failureText(int error, const QString& systemText);

    using BoundedRead = FileSave::BoundedRead;
    // At most limit + 1 bytes of a regular file (one more than the limit
    // tells a file that grew since it was looked at); never waits for a
    // pipe's writer. Safe on any thread.
    static BoundedRead readBounded(const QString& path, qint64 limit);

    void backUp();
    void saveBackupTo(const QString& path);
    void restore();
    void restoreFrom(const QString& path);

    QPushButton* backupButton = nullptr;
    QPushButton* restoreButton = nullptr;
    // The last message shown to the operator, for whoever watches (tests).
    QString lastMessage() const { return lastMessage_; }
    RestoreDialog* restoreDialog() const;

signals:
    void backupSaved(const QString& path);
    void messageShown(const QString& text);
    void restoreDialogOpened(RestoreDialog* dialog);

protected:
    // The window's language change sets the buttons' captions again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Waiting { Nothing, BackupRead, RestoreFile, RestoreRead };

    void retranslate();
    static void retranslateFileDialog(QFileDialog* dialog);

    void onFileRead(const QString& path, const BoundedRead& read);
    void onRead(const QByteArray& frame);
    void onReadFailed();
    // The message is worded again while it is shown if the language changes.
    void showMessage(std::function<QString()> text, bool problem);
    void setBusy(bool busy);

    BackupHost& host_;
    FreshRead read_;
    Waiting waiting_ = Waiting::Nothing;

    RegisterValues backupValues_{};
    QDateTime backupTime_;
    QString restorePath_;
    std::vector<SettingsFile::Entry> restoreEntries_;
    QPointer<RestoreDialog> dialog_;
    QString lastMessage_;
};
