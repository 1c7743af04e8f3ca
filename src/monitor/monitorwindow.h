#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class TrafficCapture;
class TrafficModel;

// "通讯监视": the frames on the line, newest at the bottom. The view follows
// the newest line unless the user scrolled up; it takes in new lines a few
// times a second, only while it is shown and only when the line had traffic.
class MonitorWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 250;
    // Received bytes silent this long are shown although no request followed.
    static constexpr int QuietMs = 200;

    // onClear runs after the lines were cleared (the counters are reset there).
    MonitorWindow(TrafficCapture& capture, std::function<void()> onClear, QWidget* parent = nullptr);

    TrafficModel* model() const { return model_; }
    // Writes every kept line to path as UTF-8 text, one line per frame; false
    // when the file could not be written.
    bool saveTo(const QString& path);
    // Takes in what the capture gained now, as the refresh timer does.
    void refresh();
    // The capture gained something: it is taken in within RefreshMs. With
    // nothing on the line nothing of the window runs.
    void captureChanged();
    bool refreshPending() const { return refreshTimer_.isActive(); }

    QTableView* view = nullptr;
    QCheckBox* errorsOnlyBox = nullptr;
    QPushButton* pauseButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* saveNote = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void retranslate();
    void onPauseToggled(bool paused);
    void setPauseCaption();
    void onClear();
    void onSave();

    // The outcome of the last save, worded in the current language.
    std::function<QString()> saveNote_;
    TrafficCapture& capture_;
    std::function<void()> onClear_;
    TrafficModel* model_ = nullptr;
    QTimer refreshTimer_;
};
