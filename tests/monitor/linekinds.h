#pragma once

#include "monitor/trafficcapture.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A line of the capture in short: kind, length, whether a table was rendered
// from it ("incomplete 44", "read reply 89 rendered").
inline QString lineKind(const TrafficFrame& f)
{
    if (f.event == TrafficFrame::Event::NoAnswer)
        return QStringLiteral("no answer");
    const DecodedFrame d = f.decode();
    QString k;
    switch (d.kind) {
    case FrameKind::ReadRequest: k = QStringLiteral("read request"); break;
    case FrameKind::PasswordCommand: k = QStringLiteral("password"); break;
    case FrameKind::ReadReply: k = QStringLiteral("read reply"); break;
    case FrameKind::ExceptionReply: k = QStringLiteral("exception %1").arg(d.exceptionCode); break;
    case FrameKind::OtherDevice: k = QStringLiteral("other device"); break;
    case FrameKind::CrcError: k = QStringLiteral("crc error"); break;
    case FrameKind::IncompleteReply: k = QStringLiteral("incomplete"); break;
    case FrameKind::IncompleteRest: k = d.joinedCrcGood ? QStringLiteral("rest, joined good") : QStringLiteral("rest"); break;
    case FrameKind::StrayBytes: k = QStringLiteral("stray"); break;
    default: k = QStringLiteral("kind %1").arg(int(d.kind)); break;
    }
    return QStringLiteral("%1 %2%3").arg(k).arg(f.bytes.size()).arg(f.rendered ? QStringLiteral(" rendered") : QString());
}

inline QStringList lineKinds(const TrafficCapture& c)
{
    QStringList out;
    for (const TrafficFramePtr& f : c.frames())
        out << lineKind(*f);
    return out;
}

// The same after joining received pieces that follow each other with nothing
// sent between and no table rendered from them. On a loaded machine the
// simulated meter itself can stall for a few milliseconds while it sends, and
// that splits a piece on the pseudo-terminal as a pause on a line would. The
// tests through the line are about the splits at their deliberate pauses,
// which have a request between the pieces; the silence rule itself is tested
// with exact times in tst_trafficcapture.
inline QStringList joinedLineKinds(const TrafficCapture& c)
{
    const auto isPiece = [](const TrafficFrame& f) {
        return f.direction == FrameDirection::Received && f.event == TrafficFrame::Event::Bytes && !f.rendered;
    };
    std::vector<std::shared_ptr<TrafficFrame>> lines;
    std::shared_ptr<const TrafficFrame> lastPiece;
    for (const TrafficFramePtr& f : c.frames()) {
        if (isPiece(*f) && !lines.empty() && isPiece(*lines.back())) {
            lines.back()->bytes.insert(lines.back()->bytes.end(), f->bytes.begin(), f->bytes.end());
            continue;
        }
        auto line = std::make_shared<TrafficFrame>(*f);
        if (isPiece(*f)) {
            line->previousPiece = lastPiece && !lastPiece->previousPiece ? lastPiece : nullptr;
            lastPiece = line;
        } else if (f->rendered) {
            lastPiece = nullptr;
        }
        lines.push_back(line);
    }
    QStringList out;
    for (const auto& line : lines)
        out << lineKind(*line);
    return out;
}
