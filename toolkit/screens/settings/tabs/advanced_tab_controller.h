#pragma once

#include <memory>

#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit/screens/settings/settings_field_rules.h"
#include "toolkit_services/models/settings/app_settings.h"

// The "Advanced" tab: "Thread count", "Task Timeout (seconds)" and "Parallel
// task iterations". The task timeout is checked against the send-file
// timeouts given at creation (that of the settings when the page opened, and
// the highest of the ranges' own) for as long as the page is open. A task
// timeout refused only for being below a range's own is still taken, so that
// Save can refuse it with the range named.
class AdvancedTabController {
public:
    AdvancedTabController(const AppSettings& settings, double sendFileTimeout,
                          std::optional<RangeSendFileTimeout> rangeSendFileTimeout = std::nullopt);
    ~AdvancedTabController();

    const double sendFileTimeout;
    const std::optional<RangeSendFileTimeout> rangeSendFileTimeout;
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
