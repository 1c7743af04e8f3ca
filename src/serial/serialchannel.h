#pragma once

#include "link/bytelink.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSettings;
class SerialReader;

// The serial line to the meter. A reader thread owns the port and does every
// device read and write; the user-interface thread hands it work with blocking
// queued calls. Received bytes come back as one byteReceived and one received
// per byte, in order, from the event loop only.
class SerialChannel : public ByteLink {
    Q_OBJECT
public:
    using OpenFailure = ByteLink::OpenFailure;

    // settings resolves COM numbers to devices (see portDeviceName); it must
    // outlive the channel.
    explicit SerialChannel(const QSettings& settings, QObject* parent = nullptr);
    ~SerialChannel() override;

    int portNumber() const { return portNumber_; }
    void setPortNumber(int n);  // below 1 is stored as 1
    int baudRate() const { return baudRate_; }
    void setBaudRate(int baud); // negative is stored as 0
    // Opens this device instead of the one portNumber names (the meter finder
    // scans detected ports that no COM number leads to); empty to undo.
    void setDevice(const QString& device) { device_ = device; }

    // Sets the open port to another speed and drops input still waiting in the
    // driver; the baud rate setting follows. 0 when closed or refused.
    int changeBaudRate(int baud);

    // 1 when the port is open and the reader thread runs, 0 otherwise.
    int openChannel();
    void closeChannel();
    bool isOpen() const override;
    bool open() override { return openChannel() == 1; }
    void close() override { closeChannel(); }

    // 0 with the channel closed, 1 with nothing to write, else 1 when the device
    // reported the write complete. Input still waiting in the driver is purged
    // first; the call returns when the bytes are written.
    int sendBytes(const std::vector<std::uint8_t>& bytes);
    int sendText(const std::string& text);
    // As sendBytes, once the line has been quiet for quietUs; false when closed or failed.
    bool send(const QByteArray& bytes, qint64 quietUs) override;
    // Handed to the reader thread, which waits for the quiet and writes; this
    // thread does not wait for either.
    bool enqueue(const QByteArray& bytes, qint64 quietUs) override;
    // Of the line as opened; 0 while closed.
    qint64 charTimeUs() const override;
    // The reader hands bytes over at the quiet after them or a whole read reply.
    bool handsOverWholeReplies() const override { return true; }

    OpenFailure lastOpenFailure() const override { return lastOpenFailure_; }
    QString lastOpenError() const override { return lastOpenError_; }
    QString deviceName() const override; // what portNumber() (or setDevice) resolves to now

    // Bytes received from the device but not yet delivered as byteReceived.
    int pendingByteCount() const;

    // The line time (see linetime.h) at which the reader thread read the byte
    // now being delivered by byteReceived; -1 before the first byte.
    qint64 currentByteTimeUs() const;

signals:
    void byteReceived(int value);

private:
    void deliverPending();
    void onReaderLostDevice(std::uint64_t session);

    const QSettings& settings_;
    int portNumber_ = 1;
    int baudRate_ = 9600;
    QString device_;
    OpenFailure lastOpenFailure_ = OpenFailure::None;
    QString lastOpenError_;
    struct Impl;
    std::unique_ptr<Impl> d_;
};
