#include "backup/filesave.h"

#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileSave {

bool save(const QString& path, const QByteArray& bytes, int& error, QString& errorText)
{
    // errno is taken as each failing call leaves it: QSaveFile keeps only a
    // text in the system's language, and after a short write not even that.
    const auto failed = [&](const QFileDevice& file) {
        error = errno;
        errorText = file.error() != QFileDevice::NoError || error == 0 ? file.errorString() : qt_error_string(error);
        return false;
    };
    error = 0;
    errorText.clear();
    // The file is put in place by renaming a new one over it: over a device
    // or a pipe (directly or through a link) that would replace the node
    // itself, which root may do. Only a regular file, or none, is a target.
    const QFileInfo target(path);
    if (target.exists() && !QFileInfo(target.canonicalFilePath()).isFile()) {
        error = EEXIST;
        errorText = QCoreApplication::translate("FileSave", "不是普通文件");
        return false;
    }
    QSaveFile file(path);
    // Unbuffered: a buffered short write (a full disk, a size limit) is
    // dropped in flush() without an error, and commit() would keep half a file.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file);
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        failed(file);
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit())
        return failed(file);
    return true;
}

BoundedRead readBounded(const QString& path, qint64 limit)
{
    BoundedRead read;
    QFile file;
#ifdef Q_OS_UNIX
    // Without waiting for a writer, in case a pipe took the file's place
    // since it was looked at; fstat() says what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        read.error = errno;
        read.errorText = qt_error_string(read.error);
        read.outcome = BoundedRead::Outcome::Failed;
        return read;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        read.outcome = BoundedRead::Outcome::NotRegular;
        return read;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        read.errorText = file.errorString();
        read.outcome = BoundedRead::Outcome::Failed;
        return read;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.errorText = file.errorString();
        read.outcome = BoundedRead::Outcome::Failed;
        return read;
    }
#endif
    read.bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        read.errorText = file.errorString();
        read.outcome = BoundedRead::Outcome::Failed;
        return read;
    }
    read.outcome = read.bytes.size() > limit ? BoundedRead::Outcome::TooBig : BoundedRead::Outcome::Read;
    return read;
}

Cause causeOf(int error)
{
    switch (error) {
#ifdef Q_OS_UNIX
    case ENOSPC:
    case EDQUOT:
        return Cause::DiskFull;
    case EFBIG:
        return Cause::TooLarge;
    case EACCES:
    case EPERM:
        return Cause::NoPermission;
    case EROFS:
        return Cause::ReadOnly;
    case ENOENT:
    case ENOTDIR:
        return Cause::NoFolder;
#endif
    default:
        return Cause::Other;
    }
}

} // namespace FileSave
