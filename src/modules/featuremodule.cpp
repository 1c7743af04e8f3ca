/*
 * Finds a plugin by its interface id, first among those linked into the executable and then as a
 * file in one fixed folder, and hands back its root object.
 */
#include "modules/featuremodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace FeatureModule {

QString folder()
{
    // METERHOST_MODULE_DIR is relative to the executable's folder (set by the build).
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(METERHOST_MODULE_DIR));
}

QString filePath(const QString& name)
{
#ifdef Q_OS_WIN
    return folder() + QLatin1Char('/') + name + QStringLiteral(".dll");
#else
    return folder() + QStringLiteral("/lib") + name + QStringLiteral(".so");
#endif
}

QObject* load(const QString& name, const char* iid, QString* error)
{
    const QString wanted = QString::fromLatin1(iid);
    for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins())
        if (plugin.metaData().value(QStringLiteral("IID")).toString() == wanted)
            return plugin.instance();

    const QString path = filePath(name);
    // Checked here: given a name that does not exist, QPluginLoader would try
    // other names for it.
    if (!QFileInfo(path).isFile()) {
        *error = QCoreApplication::translate("FeatureModule", "找不到 %1").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    QPluginLoader loader(path);
    // The metadata is read without loading the library, so the id is compared before any code of
    // the file runs. Empty metadata means no plugin could be read, and the loader's own text says
    // why.
    if (loader.metaData().value(QStringLiteral("IID")).toString() != wanted) {
        *error = loader.metaData().isEmpty() ? loader.errorString()
                                             : QCoreApplication::translate("FeatureModule", "%1 不是所需的模块")
                                                   .arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    QObject* root = loader.instance();
    if (!root)
        *error = loader.errorString();
    // The loader goes out of scope here, but its destructor does not unload the library, so root
    // stays valid. Null is passed on with *error set.
    return root;
}

} // namespace FeatureModule
