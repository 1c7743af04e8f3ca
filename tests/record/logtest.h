#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <thread>
#include <unistd.h>

// The file descriptor this process holds on path, found through /proc, so a
// test can put a device of its choosing (/dev/full) behind the log's file.
inline int descriptorOf(const QString& path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(fds.filePath(name)) == wanted)
            return name.toInt();
    }
    return -1;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's lines without their CR LF; a last line without one is kept as is.
inline QList<QByteArray> fileLines(const QString& path)
{
    QList<QByteArray> lines = fileBytes(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Puts a pipe that no one reads behind a descriptor: a write to it blocks
// as a write to a frozen file system does, until drain() begins to read.
class StalledDisk {
public:
    explicit StalledDisk(int fd)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        read_ = ends[0];
        char filler[4096];
        std::fill(std::begin(filler), std::end(filler), 'x');
        for (;;) {
            const ssize_t n = ::write(ends[1], filler, sizeof filler);
            if (n > 0)
                filled_ += n;
            else if (errno == EAGAIN)
                break;
        }
        ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) & ~O_NONBLOCK);
        ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) & ~O_NONBLOCK);
        stalled_ = ::dup2(ends[1], fd) == fd;
        ::close(ends[1]);
    }
    ~StalledDisk()
    {
        if (reader_.joinable())
            reader_.join();
        if (read_ >= 0)
            ::close(read_);
    }
    bool stalled() const { return stalled_ && filled_ > 0; }

    // Reads everything until the log closes its end.
    void drain()
    {
        reader_ = std::thread([this] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(read_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    bytes_.append(buffer, n);
        });
    }
    // What the log wrote, after the log closed the file.
    QList<QByteArray> lines()
    {
        reader_.join();
        QByteArray written = bytes_.mid(filled_);
        QList<QByteArray> out = written.split('\n');
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        for (QByteArray& line : out)
            line.chop(line.endsWith('\r') ? 1 : 0);
        ended_ = written.endsWith("\r\n");
        return out;
    }
    bool endsWithWholeLine() const { return ended_; }

private:
    int read_ = -1;
    qsizetype filled_ = 0;
    bool stalled_ = false;
    bool ended_ = false;
    QByteArray bytes_;
    std::thread reader_;
};
