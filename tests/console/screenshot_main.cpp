// Opens the window, connects on COM1, reads once, writes one register beyond
// its limit and saves a picture of the window with the table filled. Used by
// scripts/screenshot.sh; not a test.
#include "app/appstate.h"
#include "console/mainwindow.h"
#include "console/registerlist.h"
#include "shotrig.h"
#include "editgesture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppState state;
    MainWindow window(state);
    if (const int failed = showConnectedAndRead(window))
        return failed;
    QElapsedTimer clock;
    clock.start();
    // An edit beyond the register's limit, so that the status line has its
    // note: written clamped and read back.
    QSignalSpy rendered(&window, &MainWindow::tableRendered);
    QLineEdit* editor = openEditorByF2(window.超级列表框1, 16);
    if (!editor)
        return 6;
    replaceText(editor, QStringLiteral("99999"));
    QTest::keyClick(editor, Qt::Key_Return);
    while (rendered.count() < 1 && clock.elapsed() < 15000)
        QTest::qWait(50);
    // Let the last rows paint.
    QTest::qWait(300);
    // On a display with a window manager the picture has the window's frame:
    // it shows that the window can be resized and maximised.
    const QRect frame = window.frameGeometry();
    const QPixmap shot = QGuiApplication::platformName() == QLatin1String("xcb") && frame != window.geometry()
                             ? window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                             : window.grab();
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 5;
}
