#include "app/appstate.h"
#include "console/mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppState state;
    MainWindow window(state);
    window.show();
    app.exec();
    // Nothing is saved at exit; the channel closes with the window.
    return 0;
}
