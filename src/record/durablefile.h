#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// A file that is only ever appended to and that survives the program: each
// append goes to the operating system in one write at once (nothing is held in
// the process, so a killed program loses nothing it appended), and a sync
// takes it to the disk. The platform's file calls live here and nowhere else.
class DurableFile {
public:
    DurableFile() = default;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    ~DurableFile();

    // Creates the file; an existing file of that name is never opened
    // (error() is EEXIST then).
    bool createNew(const QString& path);
    // Appends the bytes whole. On failure the file is cut back to where it was,
    // so it never ends in part of an append.
    bool append(const char* data, std::size_t size);
    // Syncs on the calling thread.
    bool sync();
    // Starts a sync on the file's own thread and returns at once, so a slow
    // disk never holds up the caller; a failure shows in takeBackgroundError().
    void syncInBackground();
    // The errno of a failed background sync since the last call, else 0.
    int takeBackgroundError() { return backgroundError_.exchange(0); }
    // Waits for a background sync under way, syncs and closes; false when a
    // sync or the close failed. Closing a closed file is true.
    bool close();

    bool isOpen() const { return fd_ >= 0; }
    // The errno of the last failure on the calling thread.
    int error() const { return error_; }
    std::int64_t size() const { return size_; }
    // Successful syncs since the file was created, on either thread.
    std::uint64_t syncCount() const { return syncs_.load(); }

private:
    int syncFile(); // 0 or the errno
    void syncLoop();
    void stopSyncer();

    int fd_ = -1;
    int error_ = 0;
    std::int64_t size_ = 0;
    std::atomic<std::uint64_t> syncs_{0};
    std::atomic<int> backgroundError_{0};

    std::thread syncer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool syncWanted_ = false;
    bool stopping_ = false;
};
