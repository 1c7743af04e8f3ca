#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The far end of a pseudo-terminal, standing in for the meter on its own
// thread. It records every byte it receives with the time it came and, while
// answering, serves read (0x03) and write (0x06) requests for its address the
// way the meter does. Its CRC is computed here, bit by bit, not by the program's code.
class PtyPeer {
public:
    struct Arrival {
        qint64 msecs; // since the peer started
        std::uint8_t byte;
    };

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool isValid() const { return master_ >= 0; }
    QString devicePath() const { return devicePath_; }

    QByteArray received() const;
    std::vector<Arrival> arrivals() const;
    void clearReceived();
    // Times at which each complete 8-byte request with a valid CRC began arriving.
    std::vector<qint64> requestTimes(std::uint8_t function) const;
    qint64 elapsed() const;

    void setAnswering(bool on) { answering_ = on; }
    void setAddress(int address) { address_ = address; }
    int address() const { return address_; }
    void setRegister(int index, std::uint16_t value);
    std::uint16_t registerValue(int index) const;

    // Writes raw bytes to the program.
    void send(const QByteArray& bytes);
    // Closes the line as an unplugged adapter does.
    void unplug();

    static std::uint16_t crc16(const std::uint8_t* data, std::size_t size);
    static QByteArray withCrc(QByteArray frame);
    QByteArray readReply() const;

private:
    void run();
    void consume(std::vector<std::uint8_t>& pending);

    int master_ = -1;
    int slave_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    QString devicePath_;
    std::thread thread_;
    std::atomic<bool> answering_{true};
    std::atomic<int> address_{1};
    mutable std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::array<std::uint16_t, 42> registers_{};
    qint64 startedAt_ = 0;
};
