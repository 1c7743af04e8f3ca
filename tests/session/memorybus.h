#pragma once

// Meters on one line in memory, for the tests of what polls them: each
// answers its own address only, a moment after the request has gone, so that
// a request sent before the answer is seen as an overlap.
#include "link/memorylink.h"
#include "../bitwisecrc.h"
#include "../registers/replyfixture.h"

#include <QByteArray>
#include <QTimer>

#include <map>
#include <vector>

namespace MemoryBusDetail {

inline QByteArray withCrc(QByteArray body)
{
    return withBitwiseCrc(std::move(body));
}

} // namespace MemoryBusDetail

inline QByteArray toBytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

struct Bus {
    enum class Kind { Live, Silent, Exception, BadCrc, OtherAddress };
    struct Meter {
        Kind kind = Kind::Live;
        std::uint16_t reg2 = 0x0200;
        std::uint16_t voltage = 1200;
    };
    std::map<int, Meter> meters;
    int outstanding = 0;  // requests whose answer has not been fed
    int overlapped = 0;   // requests sent while one was outstanding
    std::vector<int> asked; // device of every frame sent

    void attach(MemoryLink& link)
    {
        link.onSend = [this, &link](const QByteArray& bytes) {
            const int id = quint8(bytes[0]);
            asked.push_back(id);
            if (outstanding > 0)
                ++overlapped;
            const auto it = meters.find(id);
            if (it == meters.end() || it->second.kind == Kind::Silent) {
                // Answered by nothing: outstanding until the timeout, which
                // the session's own timer tells.
                outstanding = 0;
                return;
            }
            ++outstanding;
            QByteArray answer;
            if (bytes.size() == 8 && quint8(bytes[1]) == 0x06) {
                answer = bytes; // a write's echo
            } else {
                const Meter& m = it->second;
                ReplyFixture fixture;
                fixture.device = std::uint8_t(m.kind == Kind::OtherAddress ? id + 100 : id);
                fixture.set(0, std::uint16_t(id)).set(2, m.reg2).set(3, m.voltage);
                answer = toBytes(fixture.bytes());
                if (m.kind == Kind::Exception)
                    answer = MemoryBusDetail::withCrc(QByteArray(1, char(id)) + QByteArray::fromHex("8302"));
                else if (m.kind == Kind::BadCrc)
                    answer[answer.size() - 1] = char(answer.back() ^ 0x5A);
            }
            QTimer::singleShot(1, &link, [this, &link, answer] {
                --outstanding;
                link.feed(answer);
            });
        };
    }
};

