/*
 * Holds the Chinese register remarks as literals that Qt's translation tools can collect, and
 * looks a remark up in the installed translations when it is to be shown. QT_TRANSLATE_NOOP leaves
 * its literal unchanged at run time, so sources contains the Chinese texts themselves and the
 * translating is left to display(). The lookup goes by context and exact text, so a remark given
 * to display() is found only if it matches its literal character for character.
 */
#include "texts/remarktranslations.h"

#include <QCoreApplication>

namespace RemarkTranslations {

// The entries stand in address order, 0000H to 0029H, which makes 42. More entries than
// RegisterCount would not compile, but fewer would leave null pointers at the end. The context is
// spelled out in each line because the tools read the source text and need a literal there; it
// must stay equal to Context, or display() finds nothing. The space that ends the texts of 0012H
// and 0013H is part of the key.
const std::array<const char*, MeterRegisters::RegisterCount> sources{
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0000H 本设备地址ID号"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0001H 当前设置界面步骤"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0002H 高位:电压正负及小数位 低位:电流正负及小数位"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0003H 当前电压值，小数位受地址0002H高位控制"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0004H 当前电流值，正负及小数位受地址0002H低位控制"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0005H 当前温度值 首位为1时为负温，1位小数位"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0006H 当前功率，1位小数位"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0007H 当前剩余Ah电量 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0008H 当前已耗Wh电能 无小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0009H 电池预设标称容量 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:000AH 电压超过设定值自动重置电量为满电状态 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:000BH 剩余电量百分比 2位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:000CH 电压上限值 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:000DH 电压下限值 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:000EH 电流上限值 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:000FH 电流下限值 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0010H 温度上限值 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0011H 温度下限值 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0012H "),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0013H "),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0014H 允许电压电流温度超出设定范围的时间"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0015H 背景光自动关闭倒计时时间(电流小于以下电流值时开始计时)"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0016H 放电正电流超过设定值自动开启背景光 2位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0017H 电压0~10V档校准ADC值(注意:非专业人士不要修改!!!)"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0018H 所匹配分流器量程大小选择(国标75mV) 1位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0019H 电流强制消零(一般不要设置) 2位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:001AH 线损补偿参数1A补偿***.**mV 2位小数"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:001CH 过压和过温状态：高位:过压状态,低位:过温状态"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:001DH 过流和JDQ输出状态：高位:过流状态、低位:JDQ输出状态"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:001EH DAC01数值"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:001FH DAC02数值"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0020H DAC03数值"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0021H 电压10~95V档校准ADC值(注意:非专业人士不要修改!!!)"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0022H 充放电循环次数 充电电流超过-1.000A且持续30秒才算1次有效充电"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0023H 高位：IP第1段，低位：IP第2段"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0024H 高位：IP第3段，低位：IP第4段"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0025H IP端口号"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0026H 序列号：年、月"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0027H 序列号：日、批号"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0028H 序列号：序列号"),
    QT_TRANSLATE_NOOP("RegisterRemarks", "地址:0029H"),
};

// When no installed translator knows the text, translate() returns the source, so Chinese needs no
// case of its own.
QString display(const QString& source)
{
    // A named array, because the pointer passed on must stay valid during the call.
    const QByteArray text = source.toUtf8();
    return QCoreApplication::translate(Context, text.constData());
}

} // namespace RemarkTranslations
