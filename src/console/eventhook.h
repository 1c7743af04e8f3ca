#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

// Calls back on one kind of event of the object it watches.
class EventHook final : public QObject {
public:
    EventHook(QEvent::Type type, std::function<void()> callback, QObject* watched)
        : QObject(watched), type_(type), callback_(std::move(callback))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type_)
            callback_();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> callback_;
};
