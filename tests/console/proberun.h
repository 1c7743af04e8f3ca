#pragma once

#include <QMap>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

// The real program run once with the button probe (buttonprobe.cpp): it
// clicks the tool-strip button `button` once the window is painted, reports
// and closes the program. With alone, the program is first copied by itself
// into work/bin, away from its modules.
struct ProbeRun {
    struct Click {
        QString button;
        QString window; // the objectName the click should show
        QString module; // part of the module's file name, for the report's module=
    };

    ProbeRun(const QString& builtProgram, bool alone, const Click& click);

    QTemporaryDir work;
    // Why there is no report (the program did not start, crashed, did not
    // close or exited with other than 0); empty when there is one.
    QString failure;
    QMap<QString, QString> report;
};

// The NEEDED entries of an ELF file (readelf -d); empty when readelf fails.
QStringList neededLibraries(const QString& file);
// Whether one of them begins with library ("libQt6Charts", "libmosquitto").
bool needsLibrary(const QStringList& needed, const QString& library);
