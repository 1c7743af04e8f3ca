/*
 * Edits one meter's limits in a grid, a row for each quantity and a column for each field, and
 * gives them back through a callback. OK runs takeRules, which stops at the first bad entry; the
 * callback and the closing follow only when all entries pass. A refusal is kept as a function that
 * words its message, so a language change can word it again. Labels are created empty and filled
 * by retranslate, both at construction and at each LanguageChange event.
 */
#include "alarm/alarmdialog.h"

#include "alarm/alarmsettings.h"
#include "alarm/alarmtexts.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// In the order of the Field enum. Appended to the quantity's key they make the object name of an
// edit, such as "voltageLow".
const char* const FieldKeys[AlarmDialog::FieldCount] = {"Low", "High", "Hysteresis", "Delay"};

QString fieldName(AlarmDialog::Field which)
{
    switch (which) {
    case AlarmDialog::Low:
        return AlarmDialog::tr("下限");
    case AlarmDialog::High:
        return AlarmDialog::tr("上限");
    case AlarmDialog::Hysteresis:
        return AlarmDialog::tr("回差");
    // FieldCount is a count and not a column; listing it keeps the switch complete, and both
    // labels fall through to the delay's name.
    case AlarmDialog::Delay:
    case AlarmDialog::FieldCount:
        break;
    }
    return AlarmDialog::tr("延时（秒）");
}

// An absent value gives an empty edit and not 0, because 0 would be a real limit.
QString textOf(const std::optional<double>& value)
{
    return value ? AlarmSettings::textOf(*value) : QString();
}

} // namespace

AlarmDialog::AlarmDialog(int deviceId, const Alarm::Rules& rules, std::function<void(const Alarm::Rules&)> accepted,
                         QWidget* parent)
    : QDialog(parent)
    , deviceId_(deviceId)
    , accepted_(std::move(accepted))
{
    setObjectName(QStringLiteral("alarmDialog"));
    auto* layout = new QVBoxLayout(this);
    meter_ = new QLabel(this);
    meter_->setObjectName(QStringLiteral("alarmMeter"));
    layout->addWidget(meter_);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Row 0 holds the headers and column 0 the quantity names, so field f of a quantity sits one
    // row and one column further on.
    for (int f = 0; f < FieldCount; ++f) {
        headers_[std::size_t(f)] = new QLabel(this);
        grid->addWidget(headers_[std::size_t(f)], 0, f + 1);
    }
    for (Alarm::Quantity q : Alarm::Quantities) {
        const auto row = std::size_t(q);
        names_[row] = new QLabel(this);
        grid->addWidget(names_[row], int(row) + 1, 0);
        const Alarm::QuantityRule& rule = rules.of(q);
        // Must keep the order of the Field enum, since f indexes it below. A delay of 0 is shown
        // as an empty edit.
        const std::array<QString, FieldCount> values{textOf(rule.low), textOf(rule.high), textOf(rule.hysteresis),
                                                     rule.delaySeconds > 0 ? AlarmSettings::textOf(rule.delaySeconds)
                                                                           : QString()};
        for (int f = 0; f < FieldCount; ++f) {
            auto* edit = new QLineEdit(values[std::size_t(f)], this);
            const std::string_view key = Alarm::keyOf(q);
            edit->setObjectName(QString::fromLatin1(key.data(), qsizetype(key.size())) + QLatin1String(FieldKeys[f]));
            edit->setMaximumWidth(90);
            grid->addWidget(edit, int(row) + 1, f + 1);
            fields_[row][std::size_t(f)] = edit;
        }
    }
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("alarmProblem"));
    problem_->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
    problem_->setWordWrap(true);
    layout->addWidget(problem_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);
    // Goes to onAccepted and not straight to accept(), so that a bad entry keeps the dialog open.
    connect(buttons_, &QDialogButtonBox::accepted, this, &AlarmDialog::onAccepted);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last because it sets texts on all the widgets made above.
    retranslate();
}

QLineEdit* AlarmDialog::field(Alarm::Quantity quantity, Field which) const
{
    return fields_[std::size_t(quantity)][std::size_t(which)];
}

bool AlarmDialog::takeRules(Alarm::Rules& rules)
{
    // Collected in a local copy and assigned at the very end, so the caller's rules stay as they
    // were when false is returned.
    Alarm::Rules typed;
    for (Alarm::Quantity q : Alarm::Quantities) {
        Alarm::QuantityRule& rule = typed.of(q);
        std::array<std::optional<double>, FieldCount> numbers;
        for (int f = 0; f < FieldCount; ++f) {
            const QString text = field(q, Field(f))->text();
            numbers[std::size_t(f)] = AlarmSettings::numberOf(text);
            const bool negativeNotAllowed = f == Hysteresis || f == Delay;
            // A blank edit passes as "not given", while other text must be a number. Low and high
            // may be negative, as -10 for a temperature; a hysteresis or delay of -1 is refused.
            if ((!text.trimmed().isEmpty() && !numbers[std::size_t(f)]) ||
                (negativeNotAllowed && numbers[std::size_t(f)] && *numbers[std::size_t(f)] < 0)) {
                // Captured by value, because the function is called again after this method has
                // returned, when the language changes.
                problemText_ = [q, f, text] {
                    return tr("%1的%2不是有效的数值：%3").arg(AlarmTexts::quantityName(q), fieldName(Field(f)), text);
                };
                showProblem();
                field(q, Field(f))->setFocus();
                return false;
            }
        }
        rule.low = numbers[Low];
        rule.high = numbers[High];
        rule.hysteresis = numbers[Hysteresis];
        rule.delaySeconds = numbers[Delay].value_or(0);
        // Equal limits are refused too: 12 and 12 fail, 11.5 and 12 pass. With only one of them
        // given there is nothing to compare.
        if (rule.low && rule.high && *rule.low >= *rule.high) {
            problemText_ = [q] { return tr("%1的下限须小于上限").arg(AlarmTexts::quantityName(q)); };
            showProblem();
            field(q, Low)->setFocus();
            return false;
        }
    }
    // Takes away the message of an earlier refused OK.
    problemText_ = nullptr;
    showProblem();
    rules = typed;
    return true;
}

void AlarmDialog::onAccepted()
{
    Alarm::Rules rules;
    if (!takeRules(rules))
        return;
    // Calling an empty std::function would throw. The callback runs before accept(), so the new
    // rules are in force by the time the dialog closes.
    if (accepted_)
        accepted_(rules);
    accept();
}

void AlarmDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

// Touches only labels, placeholders and accessible names, so numbers typed but not yet accepted
// survive a language change.
void AlarmDialog::retranslate()
{
    setWindowTitle(tr("报警设置"));
    meter_->setText(tr("设备ID %1 的报警限值（留空为不报警；回差留空为限值的 1%）").arg(deviceId_));
    for (int f = 0; f < FieldCount; ++f)
        headers_[std::size_t(f)]->setText(fieldName(Field(f)));
    for (Alarm::Quantity q : Alarm::Quantities) {
        const auto row = std::size_t(q);
        const QString name = AlarmTexts::quantityName(q);
        const QString unit = AlarmTexts::unit(q);
        names_[row]->setText(tr("%1（%2）").arg(name, unit));
        for (int f = 0; f < FieldCount; ++f) {
            QLineEdit* edit = fields_[row][std::size_t(f)];
            // The delay's name already carries its unit, seconds; the other fields are in the unit
            // of the quantity.
            const QString what = f == Delay ? fieldName(Delay) : tr("%1（%2）").arg(fieldName(Field(f)), unit);
            edit->setAccessibleName(tr("%1%2").arg(name, what));
            if (f == Hysteresis)
                edit->setPlaceholderText(tr("1%"));
        }
    }
    buttons_->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    showProblem();
}

void AlarmDialog::showProblem()
{
    problem_->setText(problemText_ ? problemText_() : QString());
    // Without a problem the label is empty, so it gets a general caption as its accessible name.
    problem_->setAccessibleName(problem_->text().isEmpty() ? tr("报警设置提示") : problem_->text());
}
