#pragma once

#include "modbus/framedecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// One line of the traffic monitor: the bytes of one frame with the line times
// (link/linetime.h) of its first and last byte. Nothing is worded here; the
// window decodes and describes only the lines it shows.
struct TrafficFrame {
    enum class Event : std::uint8_t { Bytes, NoAnswer };
    // What was on the wire: the RTU frame as it stands (serial line, RTU over
    // TCP); a Modbus TCP frame, whose header is kept here and whose unit id,
    // PDU and an added CRC are the bytes, so that one decoder reads both; or a
    // Modbus TCP stream whose header made no sense, its bytes as they came.
    enum class Wire : std::uint8_t { Rtu, Mbap, BadMbap };

    std::uint64_t number = 0; // rises with every line, also across clear()
    std::int64_t startUs = 0;
    std::int64_t endUs = 0;
    std::int64_t longestGapUs = 0; // the longest silence between two of its bytes (see lineSilenceUs)
    bool pausedInside = false;     // that silence was long enough to end a frame
    FrameDirection direction = FrameDirection::Received;
    Event event = Event::Bytes;
    bool rendered = false;      // the reply assembly rendered a table from it
    bool passwordMasked = false; // the password was cut off the "pwd=" command
    int waitedMs = 0;            // NoAnswer: how long the answer was awaited
    Wire wire = Wire::Rtu;
    bool stale = false;          // Mbap: an answer to another transaction, dropped by the link
    std::array<std::uint8_t, 7> mbapHeader{}; // Mbap: transaction, protocol, length, unit id
    std::vector<std::uint8_t> bytes;
    // For received frames: the last frame sent before it, and the received
    // line before it when that one was not rendered: a reply paused mid-frame
    // arrives as two pieces, often with the next request between them. Never
    // a chain: a line that points to one is not pointed to.
    std::shared_ptr<const TrafficFrame> request;
    std::shared_ptr<const TrafficFrame> previousPiece;

    DecodedFrame decode() const;
    // The bytes as they were on the wire.
    std::vector<std::uint8_t> wireBytes() const;
};

using TrafficFramePtr = std::shared_ptr<const TrafficFrame>;

// How the line delimits its frames: the serial line by silences at the baud
// rate; a gateway by the frames themselves (RTU by length and CRC, Modbus TCP
// by the MBAP length), with no silence to keep.
enum class LineFraming : std::uint8_t { Serial, RtuOverTcp, Mbap };

// Groups the bytes on the line into frames and keeps the last Capacity of them.
// Sent bytes are one frame per write. Received bytes are grouped by what the
// reply assembly decided (a rendered table claims its 89 bytes, whatever
// pauses lay between them) and otherwise, on a serial line, by silence: 3.5
// character times at the baud rate, at least 1.75 ms above 19200 baud. Times
// are those the reader thread took when it read them; bytes that came faster
// than the line carries after a gap were waiting somewhere, and their own
// time on the line is taken off the gap before calling it a silence.
class TrafficCapture {
public:
    static constexpr std::size_t Capacity = 10000;

    void setBaudRate(int baud);
    std::int64_t silenceUs() const { return silenceUs_; }
    // Bytes still waiting become lines first.
    void setFraming(LineFraming framing);
    LineFraming framing() const { return framing_; }

    // Modbus TCP: the frames on the wire beside the RTU form the session
    // sends and takes. wireSent comes before the sent() of the same request;
    // each wireReceived before the received() bytes of its RTU form, or the
    // staleAnswer() that says the link dropped it.
    void wireSent(const std::uint8_t* adu, std::size_t size);
    void wireReceived(const std::uint8_t* adu, std::size_t size, std::int64_t timeUs);
    void staleAnswer();

    void sent(const std::uint8_t* bytes, std::size_t size, std::int64_t timeUs);
    void received(std::uint8_t byte, std::int64_t timeUs);
    // The reply assembly rendered a table from these 89 bytes, the last received.
    void rendered(const std::uint8_t* frame, std::size_t size);
    // No byte came within the response time after the last request.
    void noAnswer(std::int64_t timeUs, int waitedMs);
    // Received bytes silent since before nowUs - quietUs become lines now
    // rather than at the next request; a table rendered later still claims them.
    void settleQuiet(std::int64_t nowUs, std::int64_t quietUs);

    void clear();

    const std::deque<TrafficFramePtr>& frames() const { return frames_; }
    // Changes whenever lines were taken back (claimed by a later table) or cleared.
    std::uint64_t revision() const { return revision_; }
    std::size_t pendingBytes() const { return pending_.size(); }

private:
    struct PendingByte {
        std::uint8_t value;
        std::int64_t timeUs;
    };
    // Where a read began after a gap longer than the silence; certain when
    // lines taken back were split there already.
    struct Break {
        std::size_t at;
        bool certain;
    };

    bool isSilence(const Break& b) const;
    void pushFrames(std::size_t begin, std::size_t end);
    std::int64_t lineSilenceUs(std::size_t at, std::size_t end) const;
    void settle(std::size_t end);
    void settlePiece(std::size_t begin, std::size_t end);
    void pushReceived(std::size_t begin, std::size_t end, bool rendered);
    void push(std::shared_ptr<TrafficFrame> frame);
    bool takeBackUnclaimed(std::size_t needed);

    std::int64_t silenceUs_ = 3646; // 9600 baud
    LineFraming framing_ = LineFraming::Serial;
    // Modbus TCP: the header of the next request, the frame received and not
    // yet taken (its RTU form comes next, or it was stale), and the header of
    // the received bytes pending.
    std::array<std::uint8_t, 7> sentHeader_{};
    bool sentHeaderKnown_ = false;
    std::vector<std::uint8_t> arrived_;
    std::int64_t arrivedUs_ = 0;
    std::array<std::uint8_t, 7> pendingHeader_{};
    bool pendingHeaderKnown_ = false;
    std::deque<TrafficFramePtr> frames_;
    std::uint64_t nextNumber_ = 1;
    std::uint64_t revision_ = 0;

    // Received bytes not yet put into lines, and where silences split them.
    std::vector<PendingByte> pending_;
    std::vector<Break> breaks_;
    std::int64_t charUs_ = 1042;
    TrafficFramePtr lastSent_;
    TrafficFramePtr lastPiece_;
};
