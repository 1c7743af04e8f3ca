#pragma once

#include "alarm/alarmrules.h"

#include <QDialog>

#include <array>
#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// "报警设置…": the limits of one meter, typed in the units the table shows.
// An empty low or high is no limit, an empty hysteresis 1 % of the limit.
// OK takes them only when every number is one and each low is below its high.
class AlarmDialog final : public QDialog {
    Q_OBJECT
public:
    // The four fields of a quantity, in the order of the columns.
    enum Field { Low, High, Hysteresis, Delay, FieldCount };

    AlarmDialog(int deviceId, const Alarm::Rules& rules, std::function<void(const Alarm::Rules&)> accepted,
                QWidget* parent);

    QLineEdit* field(Alarm::Quantity quantity, Field which) const;
    QLabel* problemLabel() const { return problem_; }
    QDialogButtonBox* buttons() const { return buttons_; }

    // The rules as typed; false, with the problem shown, when they are not valid.
    bool takeRules(Alarm::Rules& rules);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void onAccepted();
    void showProblem();

    int deviceId_;
    std::function<void(const Alarm::Rules&)> accepted_;
    std::array<std::array<QLineEdit*, FieldCount>, Alarm::QuantityCount> fields_{};
    std::array<QLabel*, Alarm::QuantityCount> names_{};
    std::array<QLabel*, FieldCount> headers_{};
    QLabel* meter_ = nullptr;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    // Why the last OK was refused, worded again in the current language.
    std::function<QString()> problemText_;
};
