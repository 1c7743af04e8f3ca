#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QSettings;
class QToolButton;
class QWidget;
class MeasurementLog;

// The log's controls at the left of the tool strip: the box "记录数据" and,
// beside it, the file's name and line count (a flat button: a click, Enter or
// Space opens the folder in the desktop's file manager). The box starts
// un-ticked; ticking it opens a new file in the folder of the setting
// logFolder, un-ticking closes it. A failure un-ticks the box and says why
// beside it; reading goes on. So does a disk that drops lines for not taking
// them and a file that was deleted and followed by another. Closing the
// window closes the file.
class LogControls final : public QObject {
    Q_OBJECT
public:
    // Adds the controls to layout; window is the top-level window whose close
    // ends the log.
    LogControls(QSettings& settings, QBoxLayout* layout, QWidget* window);
    ~LogControls() override;

    // The folder of the setting logFolder in [General], else the default.
    QString folder() const;

    // After each rendered table.
    void onTableRendered(const QByteArray& frame, qint64 lineTimeUs);

    MeasurementLog& log() const { return *log_; }
    // Whether several meters are read: a log begun then has the device column.
    std::function<bool()> severalMeters;

    QCheckBox* check = nullptr;
    QToolButton* label = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the texts in the current language; the window's language change calls it.
    void retranslate();
    void onToggled(bool on);
    void onFailed(const QString& reason);
    // Shows the count and notes a few times a second at most.
    void showSoon();
    void showLines(std::uint64_t lines);
    // The label shows name (elided from the left when the strip is short of
    // room) followed by tail.
    void setLabel(const QString& name, const QString& tail, const QString& toolTip);
    void openFolder();

    QSettings& settings_;
    MeasurementLog* log_ = nullptr;
    // The count is shown a few times a second, not for every line: redrawing
    // the strip for each table would cost more than writing the line.
    QElapsedTimer sinceShown_;
    QTimer showTimer_;
};
