/*
 * Puts the real main window in front of a given device for the tests and operates it by its own
 * widgets. The constructor stores the device as COM1 before it builds the window, and connecting
 * and automatic reading then go through the controls. The settings folder has to be redirected
 * before a rig is built, or the mapping would land in the user's own configuration.
 */
#include "windowrig.h"

#include "console/lampwidget.h"
#include "serial/statuslamp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

void WindowRig::useTemporaryConfig()
{
    // Static, so the folder outlives every rig in the process and is removed at exit.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
}

WindowRig::WindowRig(const QString& device)
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QRVL_PM4"));
        settings.setValue(QStringLiteral("ports/COM1"), device);
        settings.sync();
    }
    window = std::make_unique<MainWindow>(state);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not exposed");
}

WindowRig::~WindowRig() = default;

bool WindowRig::connectMeter()
{
    window->串口号->setCurrentIndex(window->串口号->findText(QStringLiteral("1")));
    QTest::mouseClick(window->联机按钮, Qt::LeftButton);
    return window->外形框1->colour() == LampGreen;
}

void WindowRig::startAutoRead(const QString& seconds)
{
    // The interval is entered before the box is ticked, so it is in place when reading starts.
    window->隔几秒->setText(seconds);
    // Automatic reading left on in an earlier run comes back on with the link.
    if (!window->自动读取选择框->isChecked())
        QTest::mouseClick(window->自动读取选择框, Qt::LeftButton, {}, QPoint(8, window->自动读取选择框->height() / 2));
}

void WindowRig::startPaintThreads()
{
    QImage canvas(4096, 2048, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    for (int pass = 0; pass < 8; ++pass) {
        painter.fillRect(canvas.rect(), QColor(pass * 40, 80, 120));
        painter.fillRect(canvas.rect(), QColor(200, 40, 40, 128));
        painter.setPen(QPen(QColor(0, 0, 0, 100), 3));
        for (int y = 0; y < canvas.height(); y += 16)
            painter.drawLine(0, y, canvas.width(), y);
    }
}
