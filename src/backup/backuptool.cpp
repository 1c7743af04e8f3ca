/*
 * Backs up a meter's registers to a file and prepares their restore, from two buttons. Both use
 * the one read_, and waiting_ records what its result is for; onRead and onReadFailed set it back
 * to Nothing before they act. A restore checks and parses the file first, then reads the meter's
 * present values and hands both to a RestoreDialog. Dialogs and messages open without blocking, so
 * each flow continues in a slot.
 */
#include "backup/backuptool.h"

#include "app/appstate.h"
#include "backup/backupfile.h"
#include "backup/backuphost.h"
#include "backup/backuptexts.h"
#include "backup/filesave.h"
#include "backup/restoredialog.h"
#include "modbus/modbuswire.h"
#include "session/linesession.h"
#include "texts/language.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QEvent>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace {

constexpr qint64 LargestFile = FileSave::LargestSettingsFile;

} // namespace

BackupTool::BoundedRead BackupTool::readBounded(const QString& path, qint64 limit)
{
    return FileSave::readBounded(path, limit);
}

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The object name is set once and stays the same in each language, while the text and accessible
// name are replaced by retranslate().
QPushButton* stripButton(BackupHost& host, const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromUtf8(name));
    button->setAccessibleName(text);
    host.addToolButton(button);
    return button;
}

// A message worded again, title and text, when the language changes while it is shown.
class MessageBox final : public QMessageBox {
public:
    MessageBox(std::function<QString()> text, bool problem, QWidget* parent)
        : QMessageBox(problem ? QMessageBox::Warning : QMessageBox::Information, QString(), QString(), QMessageBox::Ok,
                      parent)
        , text_(std::move(text))
        , problem_(problem)
    {
        setObjectName(QStringLiteral("backupMessage"));
        // Nothing else deletes the box when it is dismissed; without this each message would stay
        // with its parent window until that goes.
        setAttribute(Qt::WA_DeleteOnClose);
        retranslate();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            retranslate();
    }

private:
    void retranslate()
    {
        setWindowTitle(problem_ ? BackupTool::tr("备份与恢复：失败") : BackupTool::tr("备份与恢复"));
        setText(text_());
    }

    // A function instead of a finished string, so that the text can be made again in the new
    // language. What it needs must be captured by value, since it outlives the call that showed
    // the message.
    std::function<QString()> text_;
    bool problem_;
};

} // namespace

BackupTool::BackupTool(BackupHost& host, QObject* parent)
    : QObject(parent)
    , host_(host)
    , read_(host.session())
{
    setObjectName(QStringLiteral("backupTool"));
    backupButton = stripButton(host, tr("备份参数"), "备份参数");
    restoreButton = stripButton(host, tr("恢复参数"), "恢复参数");
    connect(backupButton, &QPushButton::clicked, this, &BackupTool::backUp);
    connect(restoreButton, &QPushButton::clicked, this, &BackupTool::restore);
    connect(&read_, &FreshRead::finished, this, &BackupTool::onRead);
    connect(&read_, &FreshRead::failed, this, &BackupTool::onReadFailed);
    // The language change is noticed through the host window's events, which eventFilter sees
    // before the window does.
    host.hostWindow()->installEventFilter(this);
}

RestoreDialog* BackupTool::restoreDialog() const
{
    return dialog_;
}

// The measurement log's folder: one setting for every file the program saves.
QString BackupTool::folder() const
{
    return host_.saveFolder();
}

QString BackupTool::defaultFileName(const MemoryTable& table, const QDateTime& when) const
{
    // In the window's language: the name is for the operator to read.
    const std::string shown = Language::isEnglish() ? englishSerialText(table) : serialText(table);
    const QString serial = fromUtf8(SettingsFile::fileNameSafe(shown));
    return QDir(folder()).filePath(
        QStringLiteral("QRVL_PM2-%1-%2.csv").arg(serial, when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

QByteArray BackupTool::backupText(const RegisterValues& values, const QDateTime& when) const
{
    const AppState& state = host_.state();
    const MemoryTable table = renderValues(state, values);
    // Each arg() call fills the lowest markers still left: time and device ID take %1 and %2, the
    // port number %3, the port's device and the serial number %4 and %5. The calls must keep this
    // order.
    const QString comment = tr("寄存器备份 %1 设备ID %2 端口 COM%3 %4 序列号 %5")
                                .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), host_.deviceIdText())
                                .arg(host_.portNumber())
                                .arg(host_.portDevice(), fromUtf8(serialText(table)));
    // In the order in which BackupFile::text fills a row.
    const std::array<std::string, SettingsFile::ColumnCount> titles{
        toUtf8(tr("地址")), toUtf8(tr("备注")), toUtf8(tr("原始值")), toUtf8(tr("显示值")), toUtf8(tr("写入上限"))};
    return QByteArray::fromStdString(BackupFile::text(state, values, toUtf8(comment), titles));
}

bool BackupTool::saveFile(const QString& path, const QByteArray& bytes, int& error, QString& errorText)
{
    return FileSave::save(path, bytes, error, errorText);
}

QString BackupTool::causeText(int error)
{
    return BackupTexts::causeText(error);
}

QString BackupTool::failureText(int error, const QString& systemText)
{
    return BackupTexts::failureText(error, systemText);
}

QString BackupTool::problemText(SettingsFile::Problem problem)
{
    return BackupTexts::problemText(problem);
}

void BackupTool::backUp()
{
    // One operation at a time: a second one would overwrite waiting_, and the result of the read
    // would go to the wrong flow.
    if (waiting_ != Waiting::Nothing)
        return;
    if (!host_.session().isOpen()) {
        showMessage([] { return tr("备份失败：未联机。"); }, true);
        return;
    }
    // Set before the read starts, because the slots decide by it what a result is for.
    waiting_ = Waiting::BackupRead;
    setBusy(true);
    read_.start();
}

// Only asks for the file. waiting_ stays Nothing while the dialog is open, and the work begins in
// restoreFrom once a file is chosen.
void BackupTool::restore()
{
    if (waiting_ != Waiting::Nothing)
        return;
    auto* dialog = new QFileDialog(host_.hostWindow(), tr("选择要恢复的参数文件"), folder(), tr("CSV 文件 (*.csv);;所有文件 (*)"));
    dialog->setObjectName(QStringLiteral("restoreFileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &BackupTool::restoreFrom);
    dialog->open();
}

void BackupTool::restoreFrom(const QString& path)
{
    // Checked again, since restore() looked before the file dialog opened and did not reserve
    // anything.
    if (waiting_ != Waiting::Nothing)
        return;
    const QString name = QFileInfo(path).fileName();
    // stat() only: a device or a pipe is never opened here, since opening a
    // pipe waits for a writer and reading a device may never end.
    const QFileInfo info(path);
    if (!info.exists()) {
        showMessage([name] { return tr("无法恢复：找不到 %1。未写入任何寄存器。").arg(name); }, true);
        return;
    }
    if (!info.isFile()) {
        showMessage([name] { return tr("无法恢复：%1 不是普通文件（而是文件夹、设备或管道）。未写入任何寄存器。").arg(name); },
                    true);
        return;
    }
    // Turns a large file away before a thread is started. The limit is passed to readBounded as
    // well, because the file can grow between this look and the read.
    if (info.size() > LargestFile) {
        showMessage([name] { return tr("无法恢复：%1 不是参数文件（过大）。未写入任何寄存器。").arg(name); }, true);
        return;
    }
    // Read on a thread of its own: a file on a slow or hung share holds up
    // that thread only, and the window keeps answering.
    waiting_ = Waiting::RestoreFile;
    setBusy(true);
    // Shared by the thread's function and the finished handler, so the result lives as long as
    // either needs it, even if this object goes first.
    auto result = std::make_shared<BoundedRead>();
    QThread* reader = QThread::create([path, result] { *result = readBounded(path, LargestFile); });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    // finished is emitted after the thread's function has returned, so the result is complete.
    // With this as the context the handler runs on this object's thread, and is dropped if the
    // object is destroyed before then.
    connect(reader, &QThread::finished, this, [this, path, result] {
        // Released before onFileRead, which either ends the restore with a message or claims
        // waiting_ again for the meter read.
        waiting_ = Waiting::Nothing;
        setBusy(false);
        onFileRead(path, *result);
    });
    reader->start();
}

// Second half of restoreFrom. The outcomes repeat its checks because the path may have come to
// name something else by the time it was opened.
void BackupTool::onFileRead(const QString& path, const BoundedRead& read)
{
    const QString name = QFileInfo(path).fileName();
    switch (read.outcome) {
    case BoundedRead::Outcome::Read:
        break;
    case BoundedRead::Outcome::NotRegular:
        showMessage([name] { return tr("无法恢复：%1 不是普通文件（而是文件夹、设备或管道）。未写入任何寄存器。").arg(name); },
                    true);
        return;
    case BoundedRead::Outcome::TooBig:
        showMessage([name] { return tr("无法恢复：%1 不是参数文件（过大）。未写入任何寄存器。").arg(name); }, true);
        return;
    case BoundedRead::Outcome::Failed: {
        // Copied out for the message, which can be worded again long after read is gone. The cause
        // follows the language then; the system's text stays as it was captured.
        const int error = read.error;
        const QString system = read.errorText;
        showMessage(
            [name, error, system] {
                return tr("无法恢复：%1 打不开（%2）。未写入任何寄存器。").arg(name, failureText(error, system));
            },
            true);
        return;
    }
    }
    const QByteArray& bytes = read.bytes;
    const SettingsFile::Parsed parsed = SettingsFile::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (parsed.problem != SettingsFile::Problem::None) {
        const auto line = parsed.line;
        const SettingsFile::Problem problem = parsed.problem;
        showMessage(
            [name, line, problem] {
                return tr("无法恢复：%1 第 %2 行：%3。未写入任何寄存器。").arg(name).arg(line).arg(problemText(problem));
            },
            true);
        return;
    }
    // Asked only after the file has been parsed, so a malformed file is reported even when not
    // connected.
    if (!host_.session().isOpen()) {
        showMessage([] { return tr("无法恢复：未联机。"); }, true);
        return;
    }
    // Held in members until onRead opens the restore dialog with them.
    restorePath_ = path;
    restoreEntries_ = parsed.entries;
    waiting_ = Waiting::RestoreRead;
    setBusy(true);
    read_.start();
}

// Serves both flows. A backup keeps the values and asks where to save them; a restore opens its
// dialog with the file's entries beside the values just read.
void BackupTool::onRead(const QByteArray& frame)
{
    const Waiting was = waiting_;
    waiting_ = Waiting::Nothing;
    setBusy(false);
    if (frame.size() < ModbusWire::ReplyLength)
        return onReadFailed();
    // Gets a pointer and no length, so the size check has to stay ahead of it.
    const RegisterValues values = valuesOfFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()));

    if (was == Waiting::BackupRead) {
        backupValues_ = values;
        // Taken when the values arrive and used for both the suggested name and the file's
        // comment, so the two agree however long the save dialog stays open.
        backupTime_ = QDateTime::currentDateTime();
        const QString suggested = defaultFileName(renderValues(host_.state(), values), backupTime_);
        // Made before the dialog opens, so that the dialog can start in it.
        QDir().mkpath(QFileInfo(suggested).absolutePath());
        auto* dialog = new QFileDialog(host_.hostWindow(), tr("保存参数备份"), suggested, tr("CSV 文件 (*.csv)"));
        dialog->setObjectName(QStringLiteral("backupFileDialog"));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension, such as "meter", becomes "meter.csv".
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        dialog->selectFile(suggested);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, &BackupTool::saveBackupTo);
        dialog->open();
        return;
    }
    if (was == Waiting::RestoreRead) {
        // An idle dialog from an earlier restore is closed, as the values it was opened with come
        // from an older read. One whose run is under way is not closed here.
        if (dialog_ && !dialog_->running())
            dialog_->close();
        dialog_ = new RestoreDialog(host_, QFileInfo(restorePath_).fileName(), restoreEntries_, values);
        dialog_->show();
        emit restoreDialogOpened(dialog_);
    }
}

void BackupTool::onReadFailed()
{
    const Waiting was = waiting_;
    waiting_ = Waiting::Nothing;
    setBusy(false);
    if (was == Waiting::BackupRead)
        showMessage([] { return tr("备份失败：仪表无应答，没有保存文件。"); }, true);
    else if (was == Waiting::RestoreRead)
        showMessage([] { return tr("无法恢复：读取仪表当前值时仪表无应答。未写入任何寄存器。"); }, true);
}

// Saves the values kept by onRead, not a new reading, so the meter may have disconnected in the
// meantime.
void BackupTool::saveBackupTo(const QString& path)
{
    int error = 0;
    QString system;
    if (!saveFile(path, backupText(backupValues_, backupTime_), error, system)) {
        const QString shown = QDir::toNativeSeparators(path);
        showMessage([shown, error, system] { return tr("备份失败：%1 无法保存（%2）。").arg(shown, failureText(error, system)); },
                    true);
        return;
    }
    // Only the message shows the platform's separators; the signal passes the path on as the
    // dialog gave it.
    const QString shown = QDir::toNativeSeparators(path);
    showMessage([shown] { return tr("已备份 %1 个寄存器到 %2。").arg(ModbusWire::RegisterCount).arg(shown); }, false);
    emit backupSaved(path);
}

// Both buttons together, since the two operations share read_ and waiting_.
void BackupTool::setBusy(bool busy)
{
    backupButton->setEnabled(!busy);
    restoreButton->setEnabled(!busy);
}

bool BackupTool::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The event is passed on, not consumed, so the window still gets its own language change.
    return QObject::eventFilter(watched, event);
}

void BackupTool::retranslate()
{
    backupButton->setText(tr("备份参数"));
    backupButton->setAccessibleName(backupButton->text());
    restoreButton->setText(tr("恢复参数"));
    restoreButton->setAccessibleName(restoreButton->text());
    // The window may own other file dialogs too; retranslateFileDialog tells ours by their object
    // names and leaves the others alone.
    for (QFileDialog* dialog : host_.hostWindow()->findChildren<QFileDialog*>(Qt::FindDirectChildrenOnly))
        retranslateFileDialog(dialog);
}

// The two file dialogs: the titles and filters are the program's own texts.
void BackupTool::retranslateFileDialog(QFileDialog* dialog)
{
    if (dialog->objectName() == QLatin1String("restoreFileDialog")) {
        dialog->setWindowTitle(tr("选择要恢复的参数文件"));
        // The constructor takes all filters in one string, but setNameFilters wants a list, so the
        // same translated text is split at ";;". A translation must keep that separator.
        dialog->setNameFilters(tr("CSV 文件 (*.csv);;所有文件 (*)").split(QStringLiteral(";;")));
    } else if (dialog->objectName() == QLatin1String("backupFileDialog")) {
        dialog->setWindowTitle(tr("保存参数备份"));
        dialog->setNameFilter(tr("CSV 文件 (*.csv)"));
    }
}

void BackupTool::showMessage(std::function<QString()> text, bool problem)
{
    // Must run before text is moved into the box. The box calls the function again for itself, so
    // lastMessage_ keeps the wording of the moment the message was shown.
    lastMessage_ = text();
    auto* box = new MessageBox(std::move(text), problem, host_.hostWindow());
    // open() returns at once, so messageShown is emitted while the box is still up.
    box->open();
    emit messageShown(lastMessage_);
}
