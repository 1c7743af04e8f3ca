#pragma once

#include <QComboBox>

// A drop-down list that takes no typed text. Its own class so that its
// accessible name is the one set on it: a plain combo box on Linux announces
// its selected item as its name.
class DropDownList final : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent = nullptr)
        : QComboBox(parent)
    {
        setEditable(false);
    }
};
