#pragma once

#include <QByteArray>
#include <QString>

// The meter reads texts sent to it (the password) in GBK. True with the GBK bytes
// of text; false when GBK cannot hold it exactly, so that nothing is sent rather
// than substitutes. A Qt built without ICU (as on Windows) has no GBK codec: there
// only ASCII, which GBK keeps as it is, can be encoded.
bool encodeGbk(const QString& text, QByteArray& bytes);
