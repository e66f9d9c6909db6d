#pragma once

#include <memory>

#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit_services/models/settings/app_settings.h"

// The "Advanced" tab: "Thread count", "Task Timeout (seconds)" and "Parallel
// task iterations". The task timeout is checked against the send-file
// timeout given at creation (that of the settings when the page opened, or a
// range's own when higher) for as long as the page is open.
class AdvancedTabController {
public:
    AdvancedTabController(const AppSettings& settings, double sendFileTimeout);
    ~AdvancedTabController();

    const double sendFileTimeout;
    const std::shared_ptr<AppInputController> threadCountInput;
    const std::shared_ptr<AppInputController> taskTimeoutInput;
    const std::shared_ptr<AppInputController> parallelTaskCountInput;
    const IsolateSettings& isolates() const { return _isolates; }

    void setSettings(const AppSettings& settings);
    IsolateSettings getUpdatedValue();
    void dispose();

private:
    IsolateSettings _isolates;
};
