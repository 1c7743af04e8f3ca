#include "app/appstate.h"
#include "console/mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The desktop entry's id: under Wayland the compositor takes the window's icon from it.
    QGuiApplication::setDesktopFileName(QStringLiteral(METERHOST_APP_ID));
    AppState state;
    MainWindow window(state);
    window.show();
    app.exec();
    // Nothing is saved at exit; the channel closes with the window.
    return 0;
}
