// Opens the window, connects on COM1 and reads, then opens each tool window
// from the strip in turn and saves a picture of the whole screen with it (and
// the window manager's frames), for looking at the windows at a given
// scaling. Used by scripts/window-screenshots.sh; not a test.
// Usage: console_windowshots OUTPUT-FOLDER BACKUP-FILE
#include "app/appstate.h"
#include "console/mainwindow.h"
#include "console/registerlist.h"
#include "shotrig.h"
#include "record/logcontrols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QString place(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Saves the screen and says where the newest window's frame is on it.
bool saveScreen(const QString& folder, const QString& name, const QWidget* window)
{
    QTest::qWait(700);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(0);
    const bool saved = shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    qInfo("%s %s: frame %s, screen's free area %s", saved ? "saved" : "NOT saved", qPrintable(name),
          window ? qPrintable(place(window->frameGeometry())) : "-", qPrintable(place(screen->availableGeometry())));
    return saved;
}

QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.insert(w);
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString backupFile = QString::fromLocal8Bit(argv[2]);
    AppState state;
    MainWindow window(state);
    if (const int failed = showConnectedAndRead(window))
        return failed;
    bool saved = saveScreen(folder, QStringLiteral("main"), &window);

    const auto shoot = [&](const QString& name, const std::function<void()>& open) {
        const QSet<QWidget*> before = shownWindows();
        open();
        QTest::qWait(300);
        // The restore button asks for a file first.
        auto* files = window.findChild<QFileDialog*>(QStringLiteral("restoreFileDialog"));
        for (int waited = 0; files && !files->isVisible() && waited < 3000; waited += 100)
            QTest::qWait(100);
        if (files && files->isVisible()) {
            QTest::qWait(500);
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(backupFile);
            QMetaObject::invokeMethod(files, "accept");
            QTest::qWait(2000);
        }
        const QSet<QWidget*> opened = shownWindows() - before;
        saved = saveScreen(folder, name, opened.isEmpty() ? nullptr : *opened.begin()) && saved;
        for (QWidget* w : opened)
            w->close();
        QTest::qWait(200);
    };
    for (QAbstractButton* button : window.toolStrip->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button == window.languageButton || button == window.logControls->label
            || button == window.logControls->check || button->objectName() == QStringLiteral("备份参数"))
            continue;
        shoot(button->objectName(), [button] { button->click(); });
    }
    // The port settings come from the COM list's context menu, which waits in a loop of its own.
    shoot(QStringLiteral("端口设置"), [&window] {
        QTimer::singleShot(300, &window, [&window] {
            if (auto* menu = window.findChild<QMenu*>(QStringLiteral("portMenu"))) {
                menu->actions().front()->trigger();
                menu->hide();
            }
        });
        emit window.串口号->customContextMenuRequested(QPoint(5, 5));
    });
    return saved ? 0 : 5;
}
