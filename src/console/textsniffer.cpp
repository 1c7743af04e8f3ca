#include "console/textsniffer.h"

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isPrintable(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u <= 0x7E) || c == '\t';
}

} // namespace

void TextSniffer::feed(const QByteArray& bytes)
{
    recent_.append(bytes);
    if (recent_.size() > Window)
        recent_.remove(0, recent_.size() - Window);
}

bool TextSniffer::looksLikeText() const
{
    int run = 0;
    bool line = false;
    for (const char c : recent_) {
        if (isLineEnd(c)) {
            line = line || run >= ShortestLine;
            run = 0;
        } else if (isPrintable(c)) {
            ++run;
        } else {
            return false;
        }
    }
    return line;
}
