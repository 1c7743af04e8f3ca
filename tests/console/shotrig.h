#pragma once

#include "console/mainwindow.h"
#include "console/registerlist.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

// For the picture-making programs: shows the window, connects on COM1 and
// reads one table. 0 when the table is in, else the program's exit code for
// what failed (3: never shown, 4: no table within 15 s).
inline int showConnectedAndRead(MainWindow& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    window.联机按钮->click();
    window.读取数据->click();
    QElapsedTimer clock;
    clock.start();
    while (window.超级列表框1->topLevelItemCount() < 42 && clock.elapsed() < 15000)
        QTest::qWait(50);
    return window.超级列表框1->topLevelItemCount() < 42 ? 4 : 0;
}
