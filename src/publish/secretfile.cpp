/*
 * Both ways in follow one contract: true with secret filled, or false with a translated reason in
 * error and secret left as it was. The file way tests existence, then permissions, then opening,
 * so each refusal has its own message.
 */
#include "publish/secretfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace SecretFile {

bool read(const QString& path, QString& secret, QString& error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QCoreApplication::translate("SecretFile", "密码文件不存在：%1").arg(path);
        return false;
    }
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
    // One bit outside the owner's is enough to refuse: mode 0640 has ReadGroup set and fails, 0600
    // passes.
    if (info.permissions() & others) {
        error = QCoreApplication::translate("SecretFile", "密码文件 %1 的权限过宽：只允许其所有者读写（chmod 600）").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QCoreApplication::translate("SecretFile", "无法读取密码文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    // An empty file gives an empty secret and still returns true.
    QByteArray text = file.readLine(4096);
    // Takes off "\n" and "\r\n" alike; spaces stay, as they may belong to the password.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    secret = QString::fromUtf8(text);
    return true;
}

bool fromEnvironment(const QString& variable, QString& secret, QString& error)
{
    const QByteArray name = variable.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(name.constData())) {
        error = QCoreApplication::translate("SecretFile", "环境变量 %1 未设置").arg(variable);
        return false;
    }
    secret = qEnvironmentVariable(name.constData());
    return true;
}

} // namespace SecretFile
