#pragma once

#include <QString>

class QObject;

// Tool-strip features that bring large libraries of their own (Qt Charts for
// the trend window, ...) are shared modules, loaded when first used so that
// the program starts without them. A module is a Qt plugin (QPluginLoader)
// whose root object implements the feature's interface.
//
// Modules are loaded from one folder only, fixed relative to the program's
// executable (the same relative folder in the build tree and installed):
// never from a path taken from the environment or the settings, which would
// let anyone who can set those run their code in the program.
namespace FeatureModule {

// The folder modules are loaded from.
QString folder();
// Where module `name` is looked for: its file in folder() (libNAME.so, NAME.dll).
QString filePath(const QString& name);

// The root object of module `name`, whose plugin interface id is `iid`: a
// plugin linked into the executable with that id if there is one (test
// programs link the feature's code in), else the module's file in folder().
// On failure nullptr, with *error set to why (a missing file, a file that is
// no such module, the loader's own text). The module stays loaded.
QObject* load(const QString& name, const char* iid, QString* error);

} // namespace FeatureModule
