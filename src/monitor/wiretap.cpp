/*
 * Feeds the raw bytes a link sends and receives, and its dropped answers, to a traffic capture.
 * Each handler tells the capture the framing before the bytes, since the link may have been opened
 * anew on another kind of line. The handlers hold link and capture by reference, so capture must
 * outlive context or the link.
 */
#include "monitor/wiretap.h"

#include "link/tcplink.h"
#include "serial/portlink.h"

#include <QObject>

LineFraming lineFramingOf(const PortLink& link)
{
    const TcpLink* gateway = link.gateway();
    // No gateway means a local serial port.
    if (!gateway)
        return LineFraming::Serial;
    return gateway->framing() == TcpLink::Framing::Mbap ? LineFraming::Mbap : LineFraming::RtuOverTcp;
}

void tapWire(PortLink& link, TrafficCapture& capture, QObject* context, std::function<void()> changed)
{
    const auto bytesOf = [](const QByteArray& bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.constData()); };
    QObject::connect(&link, &PortLink::wireSent, context, [&link, &capture, bytesOf](const QByteArray& bytes) {
        capture.setFraming(lineFramingOf(link));
        capture.wireSent(bytesOf(bytes), std::size_t(bytes.size()));
    });
    QObject::connect(&link, &PortLink::wireReceived, context,
                     [&link, &capture, bytesOf, changed](const QByteArray& bytes, qint64 timeUs) {
                         capture.setFraming(lineFramingOf(link));
                         const auto newest = [&capture] {
                             return capture.frames().empty() ? std::uint64_t(0) : capture.frames().back()->number;
                         };
                         // Received bytes may complete no frame, so the newest frame's number is
                         // compared before and after, with 0 standing for an empty capture.
                         // changed runs only if it moved.
                         const std::uint64_t before = newest();
                         capture.wireReceived(bytesOf(bytes), std::size_t(bytes.size()), timeUs);
                         if (changed && newest() != before)
                             changed();
                     });
    QObject::connect(&link, &PortLink::staleAnswerDropped, context, [&capture, changed] {
        capture.staleAnswer();
        if (changed)
            changed();
    });
}
