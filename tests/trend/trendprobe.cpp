// Loaded into the real program by tst_trendmodule (QT_QPA_GENERIC_PLUGINS=trendprobe):
// once the main window has been painted it clicks "趋势图", writes to the file
// named by TRENDPROBE_OUT what came of it, and closes the program's windows.
//   window=<class of the trend window or none>
//   message=<the message box's text or none>
//   detail=<its informative text>
//   module=<the trend module's file mapped into the program, or none>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

QString mappedModule()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("libmeterhost-trend"))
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
        if (auto* button = window_->findChild<QAbstractButton*>(QStringLiteral("趋势图")))
            button->click();
        // The window or the message shows from the click's own handling.
        QTimer::singleShot(200, this, &Probe::report);
    }

    void report()
    {
        QWidget* trend = nullptr;
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == QLatin1String("trendWindow"))
                trend = top;
            if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible())
                box = b;
        }
        QFile out(QString::fromLocal8Bit(qgetenv("TRENDPROBE_OUT")));
        if (out.open(QIODevice::WriteOnly)) {
            const QString text = QStringLiteral("window=%1\nmessage=%2\ndetail=%3\nmodule=%4\n")
                                     .arg(trend ? QString::fromLatin1(trend->metaObject()->className()) : QStringLiteral("none"),
                                          box ? box->text() : QStringLiteral("none"),
                                          box ? box->informativeText() : QString(), mappedModule());
            out.write(text.toUtf8());
        }
        if (box)
            box->close();
        window_->close();
    }

    QTimer find_;
    QPointer<QWidget> window_;
    bool clicked_ = false;
};

} // namespace

class TrendProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "trendprobe.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        return key.compare(QLatin1String("trendprobe"), Qt::CaseInsensitive) == 0 ? new Probe : nullptr;
    }
};

#include "trendprobe.moc"
