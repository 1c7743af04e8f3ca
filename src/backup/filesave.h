#pragma once

#include <QByteArray>
#include <QString>

// Saving and reading the settings file the same way in every front end.
namespace FileSave {

// Far above any settings file; a bigger one is not read into memory.
inline constexpr qint64 LargestSettingsFile = 1 << 20;

// Through QSaveFile: on failure nothing of the new file is left and an
// existing file keeps its old contents; error is errno where known (else
// 0) and errorText the system's text.
bool save(const QString& path, const QByteArray& bytes, int& error, QString& errorText);

struct BoundedRead {
    enum class Outcome { Read, NotRegular, TooBig, Failed };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    int error = 0; // errno where known
    QString errorText;
};
// At most limit + 1 bytes of a regular file (one more than the limit
// tells a file that grew since it was looked at); never waits for a
// pipe's writer. Safe on any thread.
BoundedRead readBounded(const QString& path, qint64 limit);

// The common causes of a failed file operation, for a front end to word.
enum class Cause { Other, DiskFull, TooLarge, NoPermission, ReadOnly, NoFolder };
Cause causeOf(int error);

} // namespace FileSave
