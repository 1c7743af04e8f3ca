#include "cli/usage.h"

#include <QCoreApplication>

int runWrite(const QStringList& arguments)
{
    Q_UNUSED(arguments);
    return Usage::fail(QCoreApplication::translate("CliMain", "此命令尚未完成"));
}
