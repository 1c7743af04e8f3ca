#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair whose master side plays the meter inside the test.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    void write(const QByteArray& bytes);
    // Collects what the other side wrote until `want` bytes arrived or the
    // time is up.
    QByteArray read(int want, int timeoutMs);
    // The adapter is unplugged: the slave side sees a hang-up.
    void closeMaster();

private:
    int master_ = -1;
    QString slavePath_;
};
