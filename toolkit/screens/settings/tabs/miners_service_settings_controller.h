#pragma once

#include <memory>

#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit_services/models/settings/miners_service_settings.h"

// The two refresh-cycle fields of the "Miners" tab: "Synchronization count"
// and "Duration (seconds)". Main thread only.
class MinersServiceSettingsController {
public:
    explicit MinersServiceSettingsController(const MinersServiceSettings& minersService);
    ~MinersServiceSettingsController();

    const std::shared_ptr<AppInputController> rediscoveryIterationsInput;
    const std::shared_ptr<AppInputController> statisticsRefreshTimeInput;
    const MinersServiceSettings& minersService() const { return _minersService; }

    // Loads another record; each text is checked as it is set.
    void setMinersServiceSettings(const MinersServiceSettings& minersService);
    // Each field's value where its text is accepted, else the loaded value.
    MinersServiceSettings getUpdatedValue();
    void dispose();

private:
    MinersServiceSettings _minersService;
};
