#pragma once

#include <QProxyStyle>

// The application's look with two details of the window's own controls: a
// drop-down list opens below its control, scrolled (not placed over it with
// every item, as the Fusion style does), and a password box masks with "*".
// A style rather than style sheets: a sheet on a control brings in the whole
// style-sheet machinery for it, a measurable part of the start.
class ControlStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Over a fresh instance of the application's style; set that first.
    explicit ControlStyle(QObject* owner);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
