/*
 * Opens a pseudo-terminal master and moves bytes through it without blocking in the calls
 * themselves. Construction either completes or leaves master_ at -1, and both transfer loops check
 * that value before touching the descriptor. Waiting is done in poll, in slices for writing and up
 * to a deadline for reading.
 */
#include "ptypair.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        ::close(fd);
        return;
    }
    const char* name = ::ptsname(fd);
    if (!name) {
        ::close(fd);
        return;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Set last, so every early return above leaves the pair invalid.
    master_ = fd;
}

PtyPair::~PtyPair()
{
    closeMaster();
}

void PtyPair::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size() && master_ >= 0) {
        const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // A full buffer or an interrupted call lands here; the loop then resumes at done.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

QByteArray PtyPair::read(int want, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (master_ >= 0 && got.size() < want) {
        pollfd p{master_, POLLIN, 0};
        const int left = static_cast<int>(deadline.remainingTime());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        // One read may take more than is still wanted, so the result can be longer than want.
        char buffer[512];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            // EIO while nobody holds the slave side open: nothing to read yet.
            ::poll(nullptr, 0, 10);
    }
    return got;
}

void PtyPair::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    // Makes a second call, such as the destructor's, do nothing.
    master_ = -1;
}
