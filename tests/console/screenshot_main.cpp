// Opens the window, connects on COM1, reads once and saves a picture of the
// window with the table filled. Used by scripts/screenshot.sh; not a test.
#include "app/appstate.h"
#include "console/mainwindow.h"
#include "console/registerlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    AppState state;
    MainWindow window(state);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    window.联机按钮->click();
    window.读取数据->click();
    QElapsedTimer clock;
    clock.start();
    while (window.超级列表框1->topLevelItemCount() < 42 && clock.elapsed() < 15000)
        QTest::qWait(50);
    if (window.超级列表框1->topLevelItemCount() < 42)
        return 4;
    // Let the last rows paint.
    QTest::qWait(300);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 5;
}
