#pragma once

#include "backup/settingsfile.h"

#include <QString>

// Why a settings file was refused or could not be saved, in the current
// language: for the window and the command line alike.
namespace BackupTexts {

QString problemText(SettingsFile::Problem problem);
// The common causes of a failed save or open (errno) in our own words; empty
// for the others.
QString causeText(int error);
// causeText(error), else the system's text.
QString failureText(int error, const QString& systemText);

} // namespace BackupTexts
