/*
 * Chooses the wording for a parse problem or an errno value. An empty text means there is nothing
 * of our own to say, and failureText relies on that to fall back to the system's text. The strings
 * are looked up in the "BackupTool" context, so a new one needs its translation there.
 */
#include "backup/backuptexts.h"

#include "backup/filesave.h"

#include <QCoreApplication>

namespace {

// The window's context, so both programs share one translation of each.
QString tr(const char* text)
{
    return QCoreApplication::translate("BackupTool", text);
}

} // namespace

namespace BackupTexts {

QString problemText(SettingsFile::Problem problem)
{
    using SettingsFile::Problem;
    // There is no default label, so a compiler that checks enum switches can point out a new
    // Problem without a text.
    switch (problem) {
    case Problem::None:
        break;
    case Problem::Empty:
        return tr("文件是空的");
    case Problem::Utf16:
        return tr("文件是 UTF-16 编码（记事本的“Unicode”），请另存为 UTF-8");
    case Problem::RepeatedBom:
        return tr("文件开头有不止一个字节顺序标记（BOM）");
    case Problem::UnclosedQuote:
        return tr("从这一行开始的引号没有闭合（带引号的单元格以引号结束，其中的引号要写成两个）");
    case Problem::MissingHeader:
        return tr("缺少标题行");
    case Problem::MissingColumn:
        return tr("列数不足，需要地址、备注、原始值、显示值、写入上限五列");
    case Problem::BadAddress:
        return tr("地址不是整数");
    case Problem::AddressOutOfRange:
        // The range is part of the text, so a different register count needs this string and its
        // translations changed too.
        return tr("地址超出 0 到 41");
    case Problem::DuplicateAddress:
        return tr("地址重复");
    case Problem::BadValue:
        return tr("原始值不是整数");
    case Problem::ValueOutOfRange:
        return tr("原始值超出 0 到 65535");
    case Problem::NoRegisters:
        return tr("没有寄存器行");
    }
    return {};
}

QString causeText(int error)
{
    switch (FileSave::causeOf(error)) {
    case FileSave::Cause::DiskFull:
        return tr("磁盘已满");
    case FileSave::Cause::TooLarge:
        return tr("文件超出系统允许的大小");
    case FileSave::Cause::NoPermission:
        return tr("没有权限");
    case FileSave::Cause::ReadOnly:
        return tr("磁盘只读");
    case FileSave::Cause::NoFolder:
        return tr("文件夹不存在");
    case FileSave::Cause::Other:
        // Leads to the empty text below, which failureText replaces with the system's own.
        break;
    }
    return {};
}

QString failureText(int error, const QString& systemText)
{
    const QString cause = causeText(error);
    return cause.isEmpty() ? systemText : cause;
}

} // namespace BackupTexts
