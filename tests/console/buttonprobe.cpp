// Loaded into the real program by the module suites (QT_QPA_GENERIC_PLUGINS=buttonprobe):
// once the main window has been painted it clicks the tool-strip button named
// BUTTONPROBE_BUTTON, writes to the file named by BUTTONPROBE_OUT what came of
// it, and closes the program's windows.
//   window=<class of the window named BUTTONPROBE_WINDOW, shown, or none>
//   message=<the message box's text or none>
//   detail=<its informative text>
//   module=<the mapped file whose name has BUTTONPROBE_MODULE in it, or none>
//   button=<the button's text after the click>
//   description=<its accessible description after the click>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

QString setting(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QString mappedModule()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    const QByteArray wanted = qgetenv("BUTTONPROBE_MODULE");
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (!wanted.isEmpty() && line.contains(wanted))
            return QString::fromUtf8(line.mid(line.indexOf('/')));
    return QStringLiteral("none");
}

class Probe : public QObject {
public:
    Probe()
    {
        find_.setInterval(5);
        connect(&find_, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("MainWindow") && top->isVisible()) {
                    find_.stop();
                    window_ = top;
                    top->installEventFilter(this);
                    top->update();
                }
        });
        find_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !clicked_) {
            clicked_ = true;
            QTimer::singleShot(0, this, &Probe::click);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void click()
    {
        button_ = window_->findChild<QAbstractButton*>(setting("BUTTONPROBE_BUTTON"));
        if (button_)
            button_->click();
        // The window or the message shows from the click's own handling.
        QTimer::singleShot(200, this, &Probe::report);
    }

    void report()
    {
        QWidget* shown = nullptr;
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == setting("BUTTONPROBE_WINDOW"))
                shown = top;
            if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible())
                box = b;
        }
        QFile out(setting("BUTTONPROBE_OUT"));
        if (out.open(QIODevice::WriteOnly)) {
            const QString text = QStringLiteral("window=%1\nmessage=%2\ndetail=%3\nmodule=%4\nbutton=%5\ndescription=%6\n")
                                     .arg(shown ? QString::fromLatin1(shown->metaObject()->className()) : QStringLiteral("none"),
                                          box ? box->text() : QStringLiteral("none"),
                                          box ? box->informativeText() : QString(), mappedModule(),
                                          button_ ? button_->text() : QStringLiteral("none"),
                                          button_ ? button_->accessibleDescription() : QString());
            out.write(text.toUtf8());
        }
        if (box)
            box->close();
        if (shown)
            shown->close();
        window_->close();
    }

    QTimer find_;
    QPointer<QWidget> window_;
    QPointer<QAbstractButton> button_;
    bool clicked_ = false;
};

} // namespace

class ButtonProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "buttonprobe.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        return key.compare(QLatin1String("buttonprobe"), Qt::CaseInsensitive) == 0 ? new Probe : nullptr;
    }
};

#include "buttonprobe.moc"
