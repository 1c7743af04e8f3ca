#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A file that is only ever appended to, line by line, and that survives the
// program. append() hands a line to the file's own thread and returns at once,
// so a disk that stops answering never holds up the caller; that thread writes
// each line to the operating system whole, in one write, and syncs about every
// syncInterval. Lines wait in a bounded queue: when it is full the oldest
// waiting line gives way to the newest. The platform's file calls live here
// and nowhere else.
class DurableFile {
public:
    // A file just created, or why it could not be.
    struct Created {
        int fd = -1;
        QString path;
        int error = 0;         // errno when fd < 0
        bool noFolder = false; // the folder could not be made
        bool appending = false; // lines go after what the file holds, which has its head already
    };
    // Makes the file that takes over when the open one is found deleted (its
    // folder removed): a new one, named as the first was.
    using Successor = std::function<Created()>;

    // What the file's thread has done since open().
    struct Progress {
        std::uint64_t written = 0; // lines that reached the operating system (one written again counts once)
        std::uint64_t dropped = 0; // lines that gave way to newer ones in a full queue
        std::size_t waiting = 0;   // lines in the queue
        int error = 0;             // errno of a failed write or sync; nothing is written after it
        Created failedSuccessor;   // set when the file was deleted and none could take over
        std::uint64_t renewals = 0;
        QString path;              // the file being written
        QString deletedPath;       // the last file found deleted
    };

    DurableFile() = default;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    ~DurableFile();

    // Creates the file; an existing file of that name is never opened
    // (error is EEXIST then).
    static Created createNew(const QString& path);
    // Opens the file to add lines at its end, creating it when missing.
    static Created openForAppend(const QString& path);

    // Takes the file, writes head (the CSV header; not in front of what a file
    // opened for appending holds) and syncs it on the calling
    // thread, then starts the file's thread. False, with error() set, when the
    // head cannot be written; the file is closed then. The same head begins a
    // successor's file. changed is called on the file's thread, outside any
    // lock, after each change of progress().
    bool open(Created file, std::string head, Successor successor, std::size_t queueLimit,
              std::chrono::milliseconds syncInterval, std::function<void()> changed);

    // Hands one line to the file's thread; true when an older waiting line
    // was dropped to make room for it.
    bool append(std::string line);

    Progress progress() const;
    // Waits until no line is waiting or being written, or timeout passes; true when none is.
    bool waitUntilWritten(std::chrono::microseconds timeout);

    // Writes what is waiting, syncs and closes, waiting for the file's thread
    // to finish; false when a write, the sync or the close failed (error()).
    // Closing a closed file is true.
    bool close();

    bool isOpen() const { return open_; }
    // The errno of the last failure.
    int error() const { return error_; }
    // Successful syncs since the file was opened, on either thread.
    std::uint64_t syncCount() const { return syncs_.load(); }

private:
    void writerLoop();
    int writeWhole(const std::string& line); // 0 or the errno
    int syncFile();                          // 0 or the errno
    void notify();

    // The descriptor and the path belong to the file's thread while it runs.
    int fd_ = -1;
    QString path_;
    std::int64_t size_ = 0;
    bool open_ = false;
    int error_ = 0;
    std::atomic<std::uint64_t> syncs_{0};

    std::string head_;
    Successor successor_;
    std::function<void()> changed_;
    std::size_t queueLimit_ = 1;
    std::chrono::milliseconds syncInterval_{1000};
    // Lines written since the file was last seen in place, written again into
    // a successor; bounded as the queue is.
    std::deque<std::string> sinceCheck_;
    bool unsynced_ = false;

    std::thread writer_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> queue_;
    bool busy_ = false;     // a line taken from the queue is being written
    bool stopping_ = false;
    Progress progress_;
};
