#pragma once

#include <QByteArray>

// Tells a meter that sends its text lines from one that answers in Modbus: the
// bytes since the last table, when the newest of them are only printable text
// with at least one whole line. A Modbus answer always holds its function code
// (a control character), so a table's bytes never pass for text.
class TextSniffer {
public:
    // Bytes off the line, in order.
    void feed(const QByteArray& bytes);
    // A table was rendered: what came before it was an answer.
    void reset() { recent_.clear(); }
    bool looksLikeText() const;

    // How many of the newest bytes are judged.
    static constexpr int Window = 128;
    // The shortest run of printable characters that counts as a line.
    static constexpr int ShortestLine = 8;

private:
    QByteArray recent_;
};
