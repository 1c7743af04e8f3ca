/*
 * Turns one captured frame and its decoded form into the translated text columns of a monitor
 * line. line() decodes the frame once and hands the result to device() and describe(), while
 * time(), direction() and hex() read the frame alone. describe() settles the missing answer and
 * the broken TCP header first, puts the header fields before the text of a Modbus TCP frame, and
 * leaves the rest to describeRtu(), which words each decoded kind. Register names are cut from the
 * remarks once and translated on each call.
 */
#include "monitor/framedescription.h"

#include "app/conversionrules.h"
#include "link/linetime.h"
#include "monitor/trafficcapture.h"
#include "registers/registermap.h"

#include <QRegularExpression>

#include <algorithm>
#include <QStringList>

namespace {

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString hexWord(int value)
{
    // The prefix is added after toUpper(), so its x stays small: 12 gives 0x000C.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// "地址:000CH 电压上限值 1位小数" → "电压上限值": the remark without its address,
// up to the first space or punctuation that starts the details.
QStringList registerNames()
{
    QStringList names;
    // A remark's position in the split text serves as the register address in registerName().
    for (const std::string& remark : ConversionRules::splitText(RegisterMapTexts::remarks, "//")) {
        QString name = QString::fromUtf8(remark.data(), qsizetype(remark.size()));
        const qsizetype afterAddress = name.indexOf(QLatin1Char('H'));
        // A remark without an H gives an empty name, which is still appended below; skipping it
        // would shift the names of all later registers.
        name = afterAddress >= 0 ? name.mid(afterAddress + 1).trimmed() : QString();
        const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[ ，：(（]")));
        names << (end >= 0 ? name.left(end) : name);
    }
    return names;
}

// The names above as the translation tools see them.
const char* const NameTexts[] = {
    QT_TRANSLATE_NOOP("FrameDescription", "本设备地址ID号"),
    QT_TRANSLATE_NOOP("FrameDescription", "当前设置界面步骤"),
    QT_TRANSLATE_NOOP("FrameDescription", "高位:电压正负及小数位"),
    QT_TRANSLATE_NOOP("FrameDescription", "当前电压值"),
    QT_TRANSLATE_NOOP("FrameDescription", "当前电流值"),
    QT_TRANSLATE_NOOP("FrameDescription", "当前温度值"),
    QT_TRANSLATE_NOOP("FrameDescription", "当前功率"),
    QT_TRANSLATE_NOOP("FrameDescription", "当前剩余Ah电量"),
    QT_TRANSLATE_NOOP("FrameDescription", "当前已耗Wh电能"),
    QT_TRANSLATE_NOOP("FrameDescription", "电池预设标称容量"),
    QT_TRANSLATE_NOOP("FrameDescription", "电压超过设定值自动重置电量为满电状态"),
    QT_TRANSLATE_NOOP("FrameDescription", "剩余电量百分比"),
    QT_TRANSLATE_NOOP("FrameDescription", "电压上限值"),
    QT_TRANSLATE_NOOP("FrameDescription", "电压下限值"),
    QT_TRANSLATE_NOOP("FrameDescription", "电流上限值"),
    QT_TRANSLATE_NOOP("FrameDescription", "电流下限值"),
    QT_TRANSLATE_NOOP("FrameDescription", "温度上限值"),
    QT_TRANSLATE_NOOP("FrameDescription", "温度下限值"),
    QT_TRANSLATE_NOOP("FrameDescription", "允许电压电流温度超出设定范围的时间"),
    QT_TRANSLATE_NOOP("FrameDescription", "背景光自动关闭倒计时时间"),
    QT_TRANSLATE_NOOP("FrameDescription", "放电正电流超过设定值自动开启背景光"),
    QT_TRANSLATE_NOOP("FrameDescription", "电压0~10V档校准ADC值"),
    QT_TRANSLATE_NOOP("FrameDescription", "所匹配分流器量程大小选择"),
    QT_TRANSLATE_NOOP("FrameDescription", "电流强制消零"),
    QT_TRANSLATE_NOOP("FrameDescription", "线损补偿参数1A补偿***.**mV"),
    QT_TRANSLATE_NOOP("FrameDescription", "输出模式"),
    QT_TRANSLATE_NOOP("FrameDescription", "过压和过温状态"),
    QT_TRANSLATE_NOOP("FrameDescription", "过流和JDQ输出状态"),
    QT_TRANSLATE_NOOP("FrameDescription", "DAC01数值"),
    QT_TRANSLATE_NOOP("FrameDescription", "DAC02数值"),
    QT_TRANSLATE_NOOP("FrameDescription", "DAC03数值"),
    QT_TRANSLATE_NOOP("FrameDescription", "电压10~95V档校准ADC值"),
    QT_TRANSLATE_NOOP("FrameDescription", "充放电循环次数"),
    QT_TRANSLATE_NOOP("FrameDescription", "高位"),
    QT_TRANSLATE_NOOP("FrameDescription", "IP端口号"),
    QT_TRANSLATE_NOOP("FrameDescription", "序列号"),
};

} // namespace

QString FrameDescription::time(const TrafficFrame& frame)
{
    return lineTimeToDateTime(frame.startUs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString FrameDescription::direction(const TrafficFrame& frame)
{
    if (frame.event == TrafficFrame::Event::NoAnswer)
        return QStringLiteral("—");
    return frame.direction == FrameDirection::Sent ? tr("发") : tr("收");
}

QString FrameDescription::device(const TrafficFrame& frame, const DecodedFrame& decoded)
{
    if (frame.wire == TrafficFrame::Wire::BadMbap)
        return QString();
    int device = decoded.device;
    // A missing answer has no bytes of its own, so the device is taken from the request it waited
    // for, or is -1 when none is kept.
    if (frame.event == TrafficFrame::Event::NoAnswer)
        device = frame.request ? frame.request->decode().device : -1;
    // Noise and the tail of a cut answer begin with no address.
    else if (decoded.kind == FrameKind::StrayBytes || decoded.kind == FrameKind::IncompleteRest)
        device = -1;
    return device >= 0 ? QString::number(device) : QString();
}

QString FrameDescription::hex(const TrafficFrame& frame, std::size_t most)
{
    // On Modbus TCP the bytes are those on the wire, header first.
    const std::vector<std::uint8_t> wire = frame.wire == TrafficFrame::Wire::Mbap ? frame.wireBytes()
                                                                                   : std::vector<std::uint8_t>();
    // Binding to a named vector keeps the TCP bytes alive for the loop and spares the other frames
    // a copy.
    const std::vector<std::uint8_t>& bytes = frame.wire == TrafficFrame::Wire::Mbap ? wire : frame.bytes;
    const std::size_t shown = std::min(most, bytes.size());
    QString text;
    // Two digits and a space for each byte, with some room for a suffix. This is only capacity,
    // and the string can still grow.
    text.reserve(qsizetype(shown) * 3 + 5);
    for (std::size_t i = 0; i < shown; ++i) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += hexByte(bytes[i]);
    }
    if (shown < bytes.size())
        text += QStringLiteral(" …");
    // The mask mark is added even when the bytes were cut short at most.
    if (frame.passwordMasked)
        text += QStringLiteral(" ****");
    return text;
}

bool FrameDescription::isError(const TrafficFrame& frame, const DecodedFrame& decoded)
{
    // Tested before rendered, so a stale reply counts as an error whatever else is set on it.
    if (frame.event == TrafficFrame::Event::NoAnswer || frame.stale || frame.wire == TrafficFrame::Wire::BadMbap)
        return true;
    // A frame whose table was shown is no error, even if the decoder on its own would call it one.
    if (frame.rendered)
        return false;
    return decoded.isError();
}

QString FrameDescription::exceptionName(int code)
{
    // Codes without a case, such as 0x07 and 0x09, get the text for an unknown exception.
    switch (code) {
    case 0x01: return tr("非法功能");
    case 0x02: return tr("非法数据地址");
    case 0x03: return tr("非法数据值");
    case 0x04: return tr("从站设备故障");
    case 0x05: return tr("确认");
    case 0x06: return tr("从站设备忙");
    case 0x08: return tr("存储奇偶性差错");
    case 0x0A: return tr("网关路径不可用");
    case 0x0B: return tr("网关目标设备响应失败");
    default: return tr("未知异常");
    }
}

QString FrameDescription::registerName(int address)
{
    // Built on the first call and kept untranslated, so that a change of language takes effect
    // through tr() below.
    static const QStringList names = registerNames();
    if (address < 0 || address >= names.size())
        return QString();
    // The table holds UTF-8 literals, so the name is compared in that form. The match only proves
    // that the text has a translation entry.
    const QByteArray name = names.at(address).toUtf8();
    for (const char* text : NameTexts)
        if (name == text)
            return tr(text);
    // A name that the table lacks is shown as it stands in the remarks.
    return names.at(address);
}

QString FrameDescription::line(const TrafficFrame& frame)
{
    const DecodedFrame decoded = frame.decode();
    const QChar tab(QLatin1Char('\t'));
    return time(frame) + tab + direction(frame) + tab + device(frame, decoded) + tab + hex(frame) + tab
           + describe(frame, decoded);
}

namespace {

int word(const std::array<std::uint8_t, 7>& header, int at)
{
    // High byte first, as Modbus TCP sends its header: 0x01 and 0x2C give 300. The last valid
    // start is 5, as the header has 7 bytes.
    return (header[std::size_t(at)] << 8) | header[std::size_t(at) + 1];
}

} // namespace

QString FrameDescription::describe(const TrafficFrame& frame, const DecodedFrame& d)
{
    // This case and the next come before any use of d, since neither has a frame whose decoded
    // kind would say what happened.
    if (frame.event == TrafficFrame::Event::NoAnswer)
        return tr("%1 ms 内无应答").arg(frame.waitedMs);
    if (frame.wire == TrafficFrame::Wire::BadMbap) {
        const auto& b = frame.bytes;
        // The length field ends at b[5], so with fewer than 6 bytes only their number can be told.
        if (b.size() < 6)
            return tr("MBAP 头无效：%1 字节，连接重建").arg(b.size());
        return tr("MBAP 头无效：协议 %1，长度 %2（%3 字节），连接重建")
            .arg((b[2] << 8) | b[3])
            .arg((b[4] << 8) | b[5])
            .arg(b.size());
    }
    if (frame.wire == TrafficFrame::Wire::Mbap) {
        // Transaction, protocol and length are words at 0, 2 and 4; the unit is the single byte at
        // 6.
        const auto& h = frame.mbapHeader;
        QString text = tr("MBAP 事务 %1 协议 %2 长度 %3 单元 %4")
                           .arg(word(h, 0))
                           .arg(word(h, 2))
                           .arg(word(h, 4))
                           .arg(h[6]);
        const QString separator = QStringLiteral(" · ");
        if (frame.stale) {
            // The awaited transaction can be named only if the request is kept and itself went out
            // with a TCP header.
            const TrafficFrame* asked = frame.request.get();
            text += separator
                    + (asked && asked->wire == TrafficFrame::Wire::Mbap
                           ? tr("过期的应答（等待的是事务 %1），已丢弃").arg(word(asked->mbapHeader, 0))
                           : tr("过期的应答，已丢弃"));
        }
        // The CRC the decoder checks is the link's own on Modbus TCP.
        if (d.kind == FrameKind::ReadReply)
            return text + separator + tr("读应答：设备 %1，%2 字节数据").arg(d.device).arg(d.byteCount)
                   + (frame.rendered ? QString() : tr("（未显示）"));
        return text + separator + describeRtu(frame, d);
    }
    return describeRtu(frame, d);
}

QString FrameDescription::describeRtu(const TrafficFrame& frame, const DecodedFrame& d)
{
    // What d.expected holds depends on the kind: a device, a function, a byte count or a frame
    // length. Each case has to read it in its own sense.
    switch (d.kind) {
    case FrameKind::ReadRequest:
        return tr("读请求：设备 %1，寄存器 %2 ×%3").arg(d.device).arg(hexWord(d.address)).arg(d.count);
    case FrameKind::WriteRequest: {
        const QString name = registerName(d.address);
        return name.isEmpty() ? tr("写请求：设备 %1，寄存器 %2 = %3").arg(d.device).arg(d.address).arg(d.value)
                              : tr("写请求：设备 %1，寄存器 %2（%3）= %4").arg(d.device).arg(d.address).arg(name).arg(d.value);
    }
    case FrameKind::PasswordCommand:
        return tr("文本命令 \"pwd=****\"（密码）");
    case FrameKind::TextCommand:
        if (d.text == "QVMS")
            return tr("文本命令 \"QVMS\"（仪表模式切换）");
        // Latin-1 maps each byte to one character, so bytes outside ASCII cannot make the
        // conversion fail.
        return tr("文本命令 \"%1\"").arg(QString::fromLatin1(d.text.data(), qsizetype(d.text.size())));
    case FrameKind::UnknownSent:
        return tr("发送 %1 字节（不是本程序的请求）").arg(d.length);
    case FrameKind::ReadReply: {
        // Starts with the plain text and gains the pause and the not-shown note independently, so
        // both can appear. A gap of 3500 µs reads as 3.5 ms.
        QString text = tr("读应答：设备 %1，%2 字节数据，CRC 正确").arg(d.device).arg(d.byteCount);
        // A table rendered across a pause that broke the frame on the line.
        if (frame.pausedInside)
            text += tr("，帧内停顿 %1 ms").arg(double(frame.longestGapUs) / 1000.0, 0, 'f', 1);
        if (!frame.rendered)
            text += tr("（未显示）");
        return text;
    }
    case FrameKind::WriteEcho:
        // An echo that does not match its request shows the register and value that came back, not
        // those that were sent.
        if (d.echoDiffers)
            return tr("写应答：寄存器 %1 = %2，与请求不符").arg(d.address).arg(d.value);
        return tr("写应答（回显）：寄存器 %1 = %2").arg(d.address).arg(d.value);
    case FrameKind::ExceptionReply:
        return tr("异常应答：设备 %1，功能 %2，异常码 %3 %4")
            .arg(d.device)
            .arg(hexByte(d.function))
            .arg(hexByte(d.exceptionCode))
            .arg(exceptionName(d.exceptionCode));
    case FrameKind::OtherDevice:
        return tr("其他设备的应答：设备 %1（请求的是设备 %2）").arg(d.device).arg(d.expected);
    case FrameKind::WrongFunction:
        // A negative value means there is no function to compare with, so the text names only the
        // one found.
        if (d.expected < 0)
            return tr("功能码 %1 的帧，本程序不用").arg(hexByte(d.function));
        return tr("功能码错误：%1（应为 %2）").arg(hexByte(d.function)).arg(hexByte(d.expected));
    case FrameKind::WrongByteCount:
        return tr("字节数错误：%1（应为 %2）").arg(d.byteCount).arg(d.expected);
    case FrameKind::CrcError:
        // The expected length is told only when the frame is longer than it; otherwise the number
        // of bytes received stands alone.
        if (d.length > d.expected)
            return tr("CRC 错误：%1 字节（应为 %2 字节）").arg(d.length).arg(d.expected);
        return tr("CRC 错误：%1 字节").arg(d.length);
    case FrameKind::IncompleteReply:
        return tr("不完整的应答：%1 字节（应为 %2 字节）").arg(d.length).arg(d.expected);
    case FrameKind::IncompleteRest:
        // The verdict is on the earlier part and this rest taken together, not on these bytes
        // alone.
        return d.joinedCrcGood ? tr("不完整应答的其余部分：%1 字节，与前段合起来 CRC 正确").arg(d.length)
                               : tr("不完整应答的其余部分：%1 字节，与前段合起来 CRC 错误").arg(d.length);
    case FrameKind::StrayBytes:
        if (!d.text.empty()) {
            // Trimming first drops the line ends around the text, so only those inside it become
            // marks.
            QString text = QString::fromLatin1(d.text.data(), qsizetype(d.text.size())).trimmed();
            // The pair is replaced before the single newline, or its carriage return would be left
            // in the text. "A\r\nB\r\n" comes out as "A ⏎ B".
            text.replace(QLatin1String("\r\n"), QLatin1String(" ⏎ ")).replace(QLatin1Char('\n'), QLatin1String(" ⏎ "));
            return tr("收到文本：\"%1\"（%2 字节）").arg(text).arg(d.length);
        }
        return tr("杂散字节：%1 字节").arg(d.length);
    }
    // Each case above returns, so only a kind without a case gets here, and its description is
    // empty.
    return {};
}
