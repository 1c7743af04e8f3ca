#include "monitor/trafficcapture.h"

#include "modbus/crc16.h"
#include "modbus/mbap.h"
#include "modbus/modbuswire.h"

#include <algorithm>
#include <cstring>

namespace {

const char PasswordPrefix[] = "pwd=";
constexpr std::size_t PasswordPrefixLength = sizeof PasswordPrefix - 1;

// A stream without any silence (a meter in text mode at a high rate) still
// becomes lines; a table claims at most its own 89 bytes back.
constexpr std::size_t MaxPendingBytes = 4096;

// RTU over TCP: the length of the whole frame at the front of bytes, by the
// length the request asked for or an exception's five bytes, with a good
// CRC; 0 when neither ends there.
std::size_t rtuFrameLength(const std::uint8_t* bytes, std::size_t size, const Expectation& asked)
{
    const auto endsWithCrc = [&](std::size_t length) {
        if (length < 4 || length > size)
            return false;
        const std::int32_t crc = crc16Modbus(bytes, length - 2);
        return bytes[length - 2] == (crc & 0xFF) && bytes[length - 1] == ((crc >> 8) & 0xFF);
    };
    if (asked.known && endsWithCrc(std::size_t(asked.length)))
        return std::size_t(asked.length);
    if (size >= 2 && (bytes[1] & 0x80) != 0 && endsWithCrc(5))
        return 5;
    return 0;
}

} // namespace

std::vector<std::uint8_t> TrafficFrame::wireBytes() const
{
    if (wire != Wire::Mbap || bytes.size() < 3)
        return bytes;
    // The header ends with the unit id; then the PDU, without the CRC.
    std::vector<std::uint8_t> onWire(mbapHeader.begin(), mbapHeader.end());
    onWire.insert(onWire.end(), bytes.begin() + 1, bytes.end() - 2);
    return onWire;
}

DecodedFrame TrafficFrame::decode() const
{
    const std::uint8_t* request = this->request ? this->request->bytes.data() : nullptr;
    const std::size_t requestSize = this->request ? this->request->bytes.size() : 0;
    const std::vector<std::uint8_t>* unfinished = nullptr;
    if (previousPiece && previousPiece->decode().kind == FrameKind::IncompleteReply)
        unfinished = &previousPiece->bytes;
    return decodeFrame(direction, bytes.data(), bytes.size(), request, requestSize, unfinished);
}

void TrafficCapture::setBaudRate(int baud)
{
    if (baud <= 0)
        return;
    // 3.5 characters of 10 bits; above 19200 baud Modbus fixes it at 1.75 ms.
    silenceUs_ = baud > 19200 ? 1750 : (35'000'000LL + baud - 1) / baud;
    charUs_ = 10'000'000LL / baud;
}

void TrafficCapture::setFraming(LineFraming framing)
{
    if (framing == framing_)
        return;
    settle(pending_.size());
    framing_ = framing;
    sentHeaderKnown_ = false;
    pendingHeaderKnown_ = false;
    arrived_.clear();
}

void TrafficCapture::wireSent(const std::uint8_t* adu, std::size_t size)
{
    if (framing_ != LineFraming::Mbap || size < Mbap::HeaderLength)
        return;
    std::copy(adu, adu + Mbap::HeaderLength, sentHeader_.begin());
    sentHeaderKnown_ = true;
}

void TrafficCapture::wireReceived(const std::uint8_t* adu, std::size_t size, std::int64_t timeUs)
{
    if (framing_ != LineFraming::Mbap)
        return;
    const Mbap::Head head = Mbap::head(adu, size);
    if (head.state == Mbap::Head::State::Complete && head.size == size) {
        arrived_.assign(adu, adu + size);
        arrivedUs_ = timeUs;
        return;
    }
    // The link gives up on a stream like this one: shown as it came.
    settle(pending_.size());
    auto frame = std::make_shared<TrafficFrame>();
    frame->direction = FrameDirection::Received;
    frame->wire = TrafficFrame::Wire::BadMbap;
    frame->startUs = timeUs;
    frame->endUs = timeUs;
    frame->bytes.assign(adu, adu + size);
    frame->request = lastSent_;
    arrived_.clear();
    push(std::move(frame));
}

void TrafficCapture::staleAnswer()
{
    if (framing_ != LineFraming::Mbap || arrived_.empty())
        return;
    settle(pending_.size());
    auto frame = std::make_shared<TrafficFrame>();
    frame->direction = FrameDirection::Received;
    frame->wire = TrafficFrame::Wire::Mbap;
    frame->stale = true;
    frame->startUs = arrivedUs_;
    frame->endUs = arrivedUs_;
    std::copy(arrived_.begin(), arrived_.begin() + Mbap::HeaderLength, frame->mbapHeader.begin());
    frame->bytes = Mbap::toRtu(arrived_.data(), arrived_.size());
    frame->request = lastSent_;
    arrived_.clear();
    push(std::move(frame));
}

void TrafficCapture::sent(const std::uint8_t* bytes, std::size_t size, std::int64_t timeUs)
{
    settle(pending_.size());
    auto frame = std::make_shared<TrafficFrame>();
    frame->direction = FrameDirection::Sent;
    frame->startUs = timeUs;
    frame->endUs = timeUs;
    // The password never enters the ring: not in the view, not in a saved file.
    if (size >= PasswordPrefixLength && std::memcmp(bytes, PasswordPrefix, PasswordPrefixLength) == 0) {
        frame->bytes.assign(bytes, bytes + PasswordPrefixLength);
        frame->passwordMasked = true;
    } else {
        frame->bytes.assign(bytes, bytes + size);
    }
    if (framing_ == LineFraming::Mbap && sentHeaderKnown_) {
        frame->wire = TrafficFrame::Wire::Mbap;
        frame->mbapHeader = sentHeader_;
        sentHeaderKnown_ = false;
    }
    lastSent_ = frame;
    push(std::move(frame));
}

void TrafficCapture::received(std::uint8_t byte, std::int64_t timeUs)
{
    if (framing_ == LineFraming::Mbap && !arrived_.empty()) {
        // The first byte of the frame the link has just taken in: whatever
        // came before it is a frame of its own.
        settle(pending_.size());
        std::copy(arrived_.begin(), arrived_.begin() + Mbap::HeaderLength, pendingHeader_.begin());
        pendingHeaderKnown_ = true;
        arrived_.clear();
    }
    if (framing_ == LineFraming::Serial && !pending_.empty() && timeUs - pending_.back().timeUs > silenceUs_)
        breaks_.push_back({pending_.size(), false});
    pending_.push_back({byte, timeUs});

    // A piece that ends before the last 89 bytes can no longer be part of a table.
    while (!breaks_.empty() && pending_.size() - breaks_.front().at >= std::size_t(ModbusWire::ReplyLength)) {
        if (isSilence(breaks_.front()))
            settle(breaks_.front().at);
        else
            breaks_.erase(breaks_.begin());
    }
    if (breaks_.empty() && pending_.size() > MaxPendingBytes)
        settle(pending_.size() - std::size_t(ModbusWire::ReplyLength));
}

void TrafficCapture::rendered(const std::uint8_t* frame, std::size_t size)
{
    if (size == 0)
        return;
    if (pending_.size() < size && !takeBackUnclaimed(size - pending_.size()))
        return;
    const std::size_t begin = pending_.size() - size;
    for (std::size_t i = 0; i < size; ++i) {
        if (pending_[begin + i].value != frame[i])
            return;
    }
    settle(begin);
    pushReceived(0, size, true);
    pending_.clear();
    breaks_.clear();
}

void TrafficCapture::noAnswer(std::int64_t timeUs, int waitedMs)
{
    settle(pending_.size());
    auto frame = std::make_shared<TrafficFrame>();
    frame->event = TrafficFrame::Event::NoAnswer;
    frame->startUs = timeUs;
    frame->endUs = timeUs;
    frame->waitedMs = waitedMs;
    frame->request = lastSent_;
    push(std::move(frame));
}

void TrafficCapture::settleQuiet(std::int64_t nowUs, std::int64_t quietUs)
{
    if (!pending_.empty() && nowUs - pending_.back().timeUs > quietUs)
        settle(pending_.size());
}

void TrafficCapture::clear()
{
    frames_.clear();
    pending_.clear();
    breaks_.clear();
    lastPiece_.reset();
    arrived_.clear();
    pendingHeaderKnown_ = false;
    ++revision_;
}

// Puts the pending bytes before `end` into lines, one per piece between silences.
void TrafficCapture::settle(std::size_t end)
{
    if (end == 0)
        return;
    std::size_t begin = 0;
    std::size_t k = 0;
    for (; k < breaks_.size() && breaks_[k].at <= end; ++k) {
        if (breaks_[k].at < end && !isSilence(breaks_[k]))
            continue;
        settlePiece(begin, breaks_[k].at);
        begin = breaks_[k].at;
    }
    if (begin < end)
        settlePiece(begin, end);
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(end));
    if (pending_.empty())
        pendingHeaderKnown_ = false;
    breaks_.erase(breaks_.begin(), breaks_.begin() + std::ptrdiff_t(k));
    for (Break& b : breaks_)
        b.at -= end;
}

bool TrafficCapture::isSilence(const Break& b) const
{
    return b.certain || (framing_ == LineFraming::Serial && lineSilenceUs(b.at, pending_.size()) > silenceUs_);
}

// The silence on the line before pending byte `at`, as far as the times of
// the bytes up to `end` tell. No byte is timed before it was on the line
// (the channel times the bytes of one read back from the read, a character
// apart), and m bytes cannot arrive in less than m - 1 character times. Bytes
// that came faster than that after a gap (a sender catching up after a stall,
// a driver handing over a burst in several reads) were on the line earlier,
// and the gap before them was that much shorter.
std::int64_t TrafficCapture::lineSilenceUs(std::size_t at, std::size_t end) const
{
    if (at == 0)
        return 0;
    std::int64_t firstBy = pending_[at].timeUs;
    const std::size_t last = std::min(end, at + std::size_t(ModbusWire::ReplyLength));
    for (std::size_t j = at + 1; j < last; ++j)
        firstBy = std::min(firstBy, pending_[j].timeUs - std::int64_t(j - at) * charUs_);
    return firstBy - pending_[at - 1].timeUs;
}

// Stray bytes straight in front of the answer (no silence between) become a
// line of their own, so the answer is told as what it is.
void TrafficCapture::settlePiece(std::size_t begin, std::size_t end)
{
    // A Modbus TCP frame is whole: the link cut it by its MBAP length.
    if (framing_ == LineFraming::Mbap) {
        pushReceived(begin, end, false);
        return;
    }
    std::size_t stray = 0;
    if (lastSent_ && end - begin > 5) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            bytes.push_back(pending_[i].value);
        stray = strayPrefixLength(bytes.data(), bytes.size(), lastSent_->bytes.data(), lastSent_->bytes.size());
    }
    if (stray > 0)
        pushReceived(begin, begin + stray, false);
    pushFrames(begin + stray, end);
}

// On a serial line a piece between silences is one line. Through a socket
// nothing tells frames apart but their length: an answer arriving late, in
// the same segment as the next, is cut off where its CRC ends.
void TrafficCapture::pushFrames(std::size_t begin, std::size_t end)
{
    if (framing_ == LineFraming::RtuOverTcp && lastSent_) {
        const Expectation asked = expectationOf(lastSent_->bytes.data(), lastSent_->bytes.size());
        std::vector<std::uint8_t> bytes;
        bytes.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            bytes.push_back(pending_[i].value);
        std::size_t at = 0;
        while (true) {
            const std::size_t length = rtuFrameLength(bytes.data() + at, bytes.size() - at, asked);
            if (length == 0 || at + length >= bytes.size())
                break;
            pushReceived(begin + at, begin + at + length, false);
            at += length;
        }
        begin += at;
    }
    pushReceived(begin, end, false);
}

void TrafficCapture::pushReceived(std::size_t begin, std::size_t end, bool rendered)
{
    auto frame = std::make_shared<TrafficFrame>();
    frame->direction = FrameDirection::Received;
    frame->rendered = rendered;
    frame->startUs = pending_[begin].timeUs;
    frame->endUs = pending_[end - 1].timeUs;
    if (framing_ == LineFraming::Mbap && pendingHeaderKnown_) {
        frame->wire = TrafficFrame::Wire::Mbap;
        frame->mbapHeader = pendingHeader_;
    }
    // Pauses inside a frame are a serial line's; a socket has segments.
    const bool timed = framing_ == LineFraming::Serial;
    frame->bytes.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        frame->bytes.push_back(pending_[i].value);
        if (timed && i > begin && pending_[i].timeUs - pending_[i - 1].timeUs > silenceUs_)
            frame->longestGapUs = std::max(frame->longestGapUs, lineSilenceUs(i, end));
    }
    frame->pausedInside = frame->longestGapUs > silenceUs_;
    frame->request = lastSent_;
    if (lastPiece_ && !lastPiece_->previousPiece)
        frame->previousPiece = lastPiece_;
    lastPiece_ = rendered ? nullptr : frame;
    push(std::move(frame));
}

void TrafficCapture::push(std::shared_ptr<TrafficFrame> frame)
{
    frame->number = nextNumber_++;
    frames_.push_back(std::move(frame));
    if (frames_.size() > Capacity)
        frames_.pop_front();
}

// A table was rendered from bytes that partly became lines already (a pause
// longer than the quiet time in the middle of a reply): those lines are taken
// back into the pending bytes. Only unrendered received lines since the last
// request qualify. Their inner byte times are gone; each comes back with its
// first byte at its start and the others at its end.
bool TrafficCapture::takeBackUnclaimed(std::size_t needed)
{
    // Modbus TCP frames are whole and never pieces of a later one.
    if (framing_ == LineFraming::Mbap)
        return false;
    std::size_t available = 0;
    std::size_t count = 0;
    for (auto it = frames_.rbegin(); it != frames_.rend() && available < needed; ++it) {
        const TrafficFrame& f = **it;
        if (f.direction != FrameDirection::Received || f.event != TrafficFrame::Event::Bytes || f.rendered)
            break;
        available += f.bytes.size();
        ++count;
    }
    if (available < needed)
        return false;

    std::vector<PendingByte> back;
    std::vector<Break> breaks;
    for (std::size_t i = frames_.size() - count; i < frames_.size(); ++i) {
        const TrafficFrame& f = *frames_[i];
        if (!back.empty())
            breaks.push_back({back.size(), true});
        for (std::size_t b = 0; b < f.bytes.size(); ++b)
            back.push_back({f.bytes[b], b == 0 ? f.startUs : f.endUs});
    }
    // The piece before the first taken back, if any, links the lines made anew.
    const TrafficFramePtr& first = frames_[frames_.size() - count];
    lastPiece_ = first->previousPiece;
    frames_.erase(frames_.end() - std::ptrdiff_t(count), frames_.end());
    if (!pending_.empty())
        breaks.push_back({back.size(), true});
    for (const Break& b : breaks_)
        breaks.push_back({b.at + back.size(), b.certain});
    back.insert(back.end(), pending_.begin(), pending_.end());
    pending_.swap(back);
    breaks_.swap(breaks);
    ++revision_;
    return true;
}
