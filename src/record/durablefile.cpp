#include "record/durablefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
int openNew(const QString& path, bool exclusive = true)
{
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                  _O_WRONLY | _O_CREAT | (exclusive ? _O_EXCL : 0) | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
std::int64_t endOf(int fd) { return _lseeki64(fd, 0, SEEK_END); }
long long writeSome(int fd, const char* data, std::size_t size)
{
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return _write(fd, data, chunk);
}
// _commit is FlushFileBuffers on the file's handle. Only a file on a disk has
// anything to flush: on a console it fails, and on a pipe it waits until the
// reader has read everything. The others answer as POSIX does for them.
int syncFd(int fd)
{
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        errno = EINVAL;
        return -1;
    }
    return _commit(fd);
}
int truncateFd(int fd, std::int64_t size) { return _chsize_s(fd, size) == 0 ? 0 : -1; }
int closeFd(int fd) { return _close(fd); }
// A file that _wopen opened cannot be deleted while it is open (it is not
// shared for deletion), nor can its folder: it is always where it was.
bool sameFileAtPath(int, const QByteArray&) { return true; }
#else
int openNew(const QString& path, bool exclusive = true)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | (exclusive ? O_EXCL : 0) | O_APPEND | O_CLOEXEC,
                  0644);
}
std::int64_t endOf(int fd) { return ::lseek(fd, 0, SEEK_END); }
long long writeSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int syncFd(int fd) { return ::fsync(fd); }
int truncateFd(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
int closeFd(int fd) { return ::close(fd); }
// An open file outlives its name: after its folder is removed, writes still
// succeed into a file no one can reach. Not a regular file (a test's pipe or
// /dev/full) has nothing to lose, and what cannot be looked at is taken as
// still there.
bool sameFileAtPath(int fd, const QByteArray& path)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return true;
    if (opened.st_nlink == 0)
        return false;
    struct stat named {};
    if (::stat(path.constData(), &named) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}
#endif

} // namespace

DurableFile::~DurableFile()
{
    close();
}

DurableFile::Created DurableFile::createNew(const QString& path)
{
    Created file;
    file.fd = openNew(path);
    if (file.fd < 0)
        file.error = errno;
    else
        file.path = path;
    return file;
}

DurableFile::Created DurableFile::openForAppend(const QString& path)
{
    Created file;
    file.fd = openNew(path, false);
    file.appending = true;
    if (file.fd < 0)
        file.error = errno;
    else
        file.path = path;
    return file;
}

bool DurableFile::open(Created file, std::string head, Successor successor, std::size_t queueLimit,
                       std::chrono::milliseconds syncInterval, std::function<void()> changed)
{
    close();
    fd_ = file.fd;
    path_ = file.path;
    // A failed write is cut back to this size: to what the file held before,
    // never to nothing. A pipe has no end to seek to.
    const std::int64_t end = endOf(fd_);
    size_ = end > 0 ? end : 0;
    syncs_ = 0;
    error_ = file.appending && size_ > 0 ? 0 : writeWhole(head);
    if (error_ == 0)
        error_ = syncFile();
    if (error_ != 0) {
        closeFd(fd_);
        fd_ = -1;
        return false;
    }
    head_ = std::move(head);
    successor_ = std::move(successor);
    changed_ = std::move(changed);
    queueLimit_ = queueLimit > 0 ? queueLimit : 1;
    syncInterval_ = syncInterval;
    sinceCheck_.clear();
    unsynced_ = false;
    queue_.clear();
    busy_ = false;
    stopping_ = false;
    progress_ = Progress();
    progress_.path = path_;
    open_ = true;
    writer_ = std::thread([this] { writerLoop(); });
    return true;
}

bool DurableFile::append(std::string line)
{
    bool dropped = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= queueLimit_) {
            queue_.pop_front();
            ++progress_.dropped;
            dropped = true;
        }
        queue_.push_back(std::move(line));
        progress_.waiting = queue_.size();
    }
    wake_.notify_one();
    return dropped;
}

DurableFile::Progress DurableFile::progress() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

bool DurableFile::waitUntilWritten(std::chrono::microseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && !busy_; });
}

int DurableFile::writeWhole(const std::string& line)
{
    std::size_t done = 0;
    while (done < line.size()) {
        const long long n = writeSome(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int failed = n < 0 ? errno : ENOSPC;
            // A device that cannot be cut (a test's /dev/full) keeps what it has.
            if (done > 0)
                truncateFd(fd_, size_);
            return failed;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += static_cast<std::int64_t>(line.size());
    return 0;
}

// Runs on either thread, so it returns the errno and leaves error_ alone.
int DurableFile::syncFile()
{
    if (syncFd(fd_) != 0) {
        // Devices without a disk behind them (a pipe, a terminal) have nothing to sync.
        return errno == EINVAL ? 0 : errno;
    }
    ++syncs_;
    return 0;
}

// The descriptor, the path and the lines since the last check are this
// thread's while it runs; close() joins it before touching them.
void DurableFile::writerLoop()
{
    using Clock = std::chrono::steady_clock;
    QByteArray checkedPath = QFile::encodeName(path_);
    Clock::time_point nextCheck = Clock::now() + syncInterval_;
    bool dead = false;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait_until(lock, nextCheck, [this] { return !queue_.empty() || stopping_; });
        if (dead && !queue_.empty()) {
            queue_.clear();
            progress_.waiting = 0;
            idle_.notify_all();
        }
        if (!queue_.empty() && (stopping_ || Clock::now() < nextCheck)) {
            std::string line = std::move(queue_.front());
            queue_.pop_front();
            progress_.waiting = queue_.size();
            busy_ = true;
            lock.unlock();
            const int failed = writeWhole(line);
            if (failed == 0) {
                unsynced_ = true;
                sinceCheck_.push_back(std::move(line));
                if (sinceCheck_.size() > queueLimit_)
                    sinceCheck_.pop_front();
            }
            lock.lock();
            busy_ = false;
            if (queue_.empty())
                idle_.notify_all();
            if (failed == 0) {
                ++progress_.written;
            } else {
                progress_.error = failed;
                dead = true;
            }
            lock.unlock();
            notify();
            lock.lock();
            continue;
        }
        if (stopping_)
            return;
        if (Clock::now() < nextCheck)
            continue;
        nextCheck = Clock::now() + syncInterval_;
        if (dead)
            continue;
        lock.unlock();
        bool changed = false;
        int failed = 0;
        if (sameFileAtPath(fd_, checkedPath)) {
            sinceCheck_.clear();
        } else {
            const QString deleted = path_;
            Created next = successor_ ? successor_() : Created{-1, QString(), ENOENT, false};
            if (next.fd < 0) {
                lock.lock();
                progress_.failedSuccessor = next;
                dead = true;
                lock.unlock();
                notify();
                lock.lock();
                continue;
            }
            closeFd(fd_);
            fd_ = next.fd;
            path_ = next.path;
            checkedPath = QFile::encodeName(path_);
            size_ = 0;
            failed = writeWhole(head_);
            for (auto line = sinceCheck_.begin(); failed == 0 && line != sinceCheck_.end(); ++line)
                failed = writeWhole(*line);
            unsynced_ = true;
            lock.lock();
            ++progress_.renewals;
            progress_.path = path_;
            progress_.deletedPath = deleted;
            lock.unlock();
            changed = true;
        }
        if (failed == 0 && unsynced_) {
            unsynced_ = false;
            failed = syncFile();
        }
        lock.lock();
        if (failed != 0) {
            progress_.error = failed;
            dead = true;
            changed = true;
        }
        if (changed) {
            lock.unlock();
            notify();
            lock.lock();
        }
    }
}

void DurableFile::notify()
{
    if (changed_)
        changed_();
}

bool DurableFile::close()
{
    if (!open_)
        return true;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    open_ = false;
    int failed = progress_.error;
    if (failed == 0)
        failed = syncFile();
    if (closeFd(fd_) != 0 && failed == 0)
        failed = errno;
    fd_ = -1;
    error_ = failed;
    return failed == 0;
}
