// The log's file as the operating system sees it: the bytes on disk, a folder
// named in Chinese, a name taken, a pipe (the command line's stdout), and on
// Windows a path with backslashes and a file that cannot be deleted while it is
// written.
#include "record/durablefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace std::chrono_literals;

class TestDurableFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private slots:
    // Lines end in LF on every platform: a text-mode descriptor on Windows would
    // write CR LF, and a CR inside a field would be doubled.
    void bytesAsGiven_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("LF lines") << "plain" << QByteArray("a,b\n") << QList<QByteArray>{"1,2\n", "3,4\n"};
        QTest::newRow("CR in a line") << "cr" << QByteArray("h\n") << QList<QByteArray>{"x\ry\n"};
        QTest::newRow("Ctrl-Z and NUL") << "ctrlz" << QByteArray("h\n") << QList<QByteArray>{QByteArray("a\x1a", 2) + QByteArray(1, '\0') + "b\n"};
        QTest::newRow("Chinese folder") << QStringLiteral("电压记录") << QByteArray("h\n")
                                        << QList<QByteArray>{QStringLiteral("电压,12.5\n").toUtf8()};
    }
    void bytesAsGiven()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, head);
        QFETCH(QList<QByteArray>, lines);
        QVERIFY(QDir(dir_.path()).mkpath(folder));
        const QString path = QDir::toNativeSeparators(dir_.filePath(folder + QStringLiteral("/log.csv")));

        DurableFile::Created created = DurableFile::createNew(path);
        QCOMPARE(created.error, 0);
        QVERIFY(created.fd >= 0);
        DurableFile file;
        QVERIFY(file.open(created, head.toStdString(), nullptr, 16, 10ms, [] {}));
        QByteArray expected = head;
        for (const QByteArray& line : lines) {
            file.append(line.toStdString());
            expected += line;
        }
        QVERIFY(file.waitUntilWritten(5s));
        QVERIFY(file.close());
        QCOMPARE(file.error(), 0);
        QVERIFY(file.syncCount() >= 1);
        QCOMPARE(contents(dir_.filePath(folder + QStringLiteral("/log.csv"))), expected);
    }

    void existingNameIsNotOpened()
    {
        const QString path = dir_.filePath(QStringLiteral("taken.csv"));
        {
            QFile taken(path);
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("keep\n");
        }
        const DurableFile::Created created = DurableFile::createNew(path);
        QVERIFY(created.fd < 0);
        QCOMPARE(created.error, EEXIST);
        QCOMPARE(contents(path), QByteArray("keep\n"));
    }

    // A pipe has nothing to sync: the head and the lines go through, and neither
    // the syncs nor the close wait for a reader (Windows' FlushFileBuffers on a
    // pipe waits until the reader has read it all) or fail.
    void pipeIsNotSynced()
    {
        int ends[2];
#ifdef Q_OS_WIN
        QCOMPARE(_pipe(ends, 65536, _O_BINARY), 0);
#else
        QCOMPARE(::pipe(ends), 0);
#endif
        DurableFile::Created created;
        created.fd = ends[1];
        created.path = QStringLiteral("-");
        DurableFile file;
        QVERIFY(file.open(created, "h\n", nullptr, 16, 10ms, [] {}));
        file.append("1,2\n");
        QVERIFY(file.waitUntilWritten(5s));
        std::this_thread::sleep_for(50ms); // several sync intervals
        file.append("3,4\n");
        QVERIFY(file.close());
        QCOMPARE(file.error(), 0);
        QCOMPARE(file.syncCount(), 0u);

        char buffer[64];
#ifdef Q_OS_WIN
        const int n = _read(ends[0], buffer, sizeof buffer);
        _close(ends[0]);
#else
        const int n = static_cast<int>(::read(ends[0], buffer, sizeof buffer));
        ::close(ends[0]);
#endif
        QCOMPARE(QByteArray(buffer, n), QByteArray("h\n1,2\n3,4\n"));
    }

    // The writer takes the file as always in place on Windows, because a file
    // it holds open cannot be removed there.
    void openFileCannotBeDeleted()
    {
#ifndef Q_OS_WIN
        QSKIP("on POSIX an open file can be unlinked; the writer checks its name instead");
#else
        const QString path = dir_.filePath(QStringLiteral("held.csv"));
        DurableFile file;
        QVERIFY(file.open(DurableFile::createNew(path), "h\n", nullptr, 16, 10ms, [] {}));
        QVERIFY(!QFile::remove(path));
        file.append("after\n");
        QVERIFY(file.waitUntilWritten(5s));
        QVERIFY(file.close());
        QCOMPARE(contents(path), QByteArray("h\nafter\n"));
        QVERIFY(QFile::remove(path));
#endif
    }
};

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durablefile.moc"
