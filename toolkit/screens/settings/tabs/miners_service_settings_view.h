#pragma once

#include <QWidget>

#include <memory>

#include "toolkit/screens/settings/tabs/miners_service_settings_controller.h"

// "Re-scan network for miners after" over "Synchronization count" (digits
// only), then "Update miners statistics in" over "Duration (seconds)".
// Object names: "rediscoveryIterations", "statisticsRefreshTime".
class MinersServiceSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit MinersServiceSettingsView(std::shared_ptr<MinersServiceSettingsController> controller,
                                       QWidget* parent = nullptr);

private:
    std::shared_ptr<MinersServiceSettingsController> _controller;
};
