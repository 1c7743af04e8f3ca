/*
 * Wraps one file descriptor for appending, with syncs either on the calling thread or on a helper
 * thread. append() writes in a loop and keeps size_ at the end of the last whole append.
 * syncInBackground() sets a flag under mutex_ that syncLoop() waits for; failures come back
 * through the atomic backgroundError_, since error_ belongs to the calling thread. close() joins
 * the helper before it does the last sync and gives up the descriptor.
 */
#include "record/durablefile.h"

#include <cerrno>
#include <fcntl.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <sys/stat.h>
#else
#include <QFile>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
int openNew(const QString& path)
{
    // Binary mode keeps CR LF as it is; text mode would write CR CR LF. Append mode matters after
    // a cut: the next write lands at the new end and not at the old position.
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                  _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long long writeSome(int fd, const char* data, std::size_t size)
{
    // _write takes an unsigned int and returns an int, so a chunk is held to 1 GiB; append() loops
    // for the rest.
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return _write(fd, data, chunk);
}
// _commit is FlushFileBuffers on the file's handle.
int syncFd(int fd) { return _commit(fd); }
int truncateFd(int fd, std::int64_t size) { return _chsize_s(fd, size) == 0 ? 0 : -1; }
int closeFd(int fd) { return _close(fd); }
#else
int openNew(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
}
long long writeSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int syncFd(int fd) { return ::fsync(fd); }
int truncateFd(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
int closeFd(int fd) { return ::close(fd); }
#endif

} // namespace

DurableFile::~DurableFile()
{
    close();
}

bool DurableFile::createNew(const QString& path)
{
    close();
    fd_ = openNew(path);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    size_ = 0;
    syncs_ = 0;
    backgroundError_ = 0;
    error_ = 0;
    return true;
}

bool DurableFile::append(const char* data, std::size_t size)
{
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const long long n = writeSome(fd_, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a full disk, otherwise the loop might never end. The errno
        // is saved before the cut, which can overwrite it. With size_ at 100 and 60 of 80 bytes
        // written, the file goes back to 100.
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            // A device that cannot be cut (a test's /dev/full) keeps what it has.
            if (done > 0)
                truncateFd(fd_, size_);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += static_cast<std::int64_t>(size);
    return true;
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

bool DurableFile::sync()
{
    if (fd_ < 0)
        return true;
    const int failed = syncFile();
    if (failed != 0)
        error_ = failed;
    return failed == 0;
}

void DurableFile::syncInBackground()
{
    if (fd_ < 0)
        return;
    // The thread starts with the first request and then serves later ones. Requests made while a
    // sync runs merge into one.
    if (!syncer_.joinable()) {
        stopping_ = false;
        syncer_ = std::thread([this] { syncLoop(); });
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        syncWanted_ = true;
    }
    wake_.notify_one();
}

// The file's descriptor stays open while this thread runs: close() joins it first.
void DurableFile::syncLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return syncWanted_ || stopping_; });
        if (stopping_)
            return;
        // Cleared before the sync: a request that arrives during it sets the flag again and gets
        // its own sync, which covers bytes appended meanwhile. The lock is released so that the
        // requester does not wait for the disk.
        syncWanted_ = false;
        lock.unlock();
        if (const int failed = syncFile())
            backgroundError_ = failed;
        lock.lock();
    }
}

void DurableFile::stopSyncer()
{
    if (!syncer_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // A request not yet begun can be dropped, because close() syncs on its own thread
        // afterwards.
        syncWanted_ = false;
    }
    wake_.notify_one();
    syncer_.join();
}

bool DurableFile::close()
{
    if (fd_ < 0)
        return true;
    stopSyncer();
    // Read after the join, so that a failure of the last background sync is included.
    const int background = takeBackgroundError();
    const bool synced = sync() && background == 0;
    if (background != 0)
        error_ = background;
    // One error survives: that of the close itself, else the background sync's, else the last one
    // of the calling thread. The descriptor is given up even when closing fails.
    const int saved = error_;
    const bool closed = closeFd(fd_) == 0;
    error_ = closed ? saved : errno;
    fd_ = -1;
    return synced && closed;
}
