#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class MeterGridModel;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

// "多表总览": the meters of the open line in a grid. The operator adds and
// removes device IDs, names them in the grid, adds the finder's finds; a
// click on a row selects that meter in the main window. Not modal.
class MultiMeterWindow final : public QWidget {
    Q_OBJECT
public:
    MultiMeterWindow(MeterGridModel& model, QWidget* parent = nullptr);

    // The device IDs the finder has found, for "加入查找结果".
    std::function<std::vector<int>()> finds;

    QTableView* grid = nullptr;
    QSpinBox* idBox = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* addFindsButton = nullptr;
    QLabel* note = nullptr;

signals:
    void addRequested(int deviceId);
    void removeRequested(int deviceId);
    void meterClicked(int deviceId);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    MeterGridModel& model_;
};
