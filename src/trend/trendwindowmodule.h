#pragma once

#include "trend/trendhistory.h"

#include <QtPlugin>

#include <array>
#include <functional>
#include <vector>

class QWidget;

// What the program asks of the trend window's module (the window and Qt
// Charts, loaded when the window is first opened). The windows it makes are
// plain QWidgets to the program; it tells them what changed through here.
class TrendWindowModule {
public:
    virtual ~TrendWindowModule() = default;

    // A new trend window drawing history (kept by the caller, as decimals);
    // meterChosen is called with the meter the operator picks in it.
    virtual QWidget* createWindow(const TrendHistory& history, const std::array<int, TrendChannelCount>& decimals,
                                  std::function<QString()> imageFolder, std::function<void(int)> meterChosen,
                                  QWidget* parent) = 0;
    // The history took a sample or a gap.
    virtual void historyChanged(QWidget* window) = 0;
    // The meters with a history and the one drawn.
    virtual void setMeters(QWidget* window, const std::vector<int>& deviceIds, int shown) = 0;
    // The history now holds another meter's samples.
    virtual void historyReplaced(QWidget* window) = 0;
};

#define TrendWindowModule_iid "io.github.meterhost.TrendWindowModule/1"
Q_DECLARE_INTERFACE(TrendWindowModule, TrendWindowModule_iid)

// The module's file name, without prefix or suffix.
inline constexpr char TrendWindowModuleName[] = "meterhost-trend";
