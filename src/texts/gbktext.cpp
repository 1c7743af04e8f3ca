/*
 * Encodes strictly: the result is decoded again and compared with text, and bytes is written only
 * on success, so false leaves the caller's buffer as it was.
 */
#include "texts/gbktext.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

bool encodeGbk(const QString& text, QByteArray& bytes)
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid()) {
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii)
            return false;
        bytes = text.toLatin1();
        return true;
    }
    const QByteArray encoded = encoder.encode(text);
    if (encoder.hasError())
        return false;
    // The way back would catch a character replaced without an error being reported.
    QStringDecoder decoder("GBK");
    const QString back = decoder.decode(encoded);
    if (decoder.hasError() || back != text)
        return false;
    bytes = encoded;
    return true;
}
