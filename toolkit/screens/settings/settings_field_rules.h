#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "toolkit/screens/common/app_input_controller.h"

// A range's own send-file timeout, which the task timeout must cover as well
// as the application's.
struct RangeSendFileTimeout {
    QString range;  // the range's text
    double seconds = 0.0;
};

// The validators of the settings page's fields. Each gives the first message
// that applies; a text that does not parse gets the first message of its
// field. Seconds fields also refuse values above 1000000 s.
class SettingsFieldRules {
public:
    // "Synchronization count": integer, 0 or more.
    static AppInputController::Validator rediscoveryIterations();
    // "Duration (seconds)" and each "Display timeout": seconds, 0 or more.
    static AppInputController::Validator seconds();
    // "Memory buffer limit": integer, 1 or more.
    static AppInputController::Validator memoryLogsLimit();
    // "Thread count": integer, 1 to 10.
    static AppInputController::Validator threadCount();
    // "Task Timeout (seconds)": seconds, above 0, at least sendFileTimeout
    // and at least the range's own when given ("Could not be less than send
    // file timeout of range <range> (S)").
    static AppInputController::Validator taskTimeout(double sendFileTimeout,
                                                     std::optional<RangeSendFileTimeout> range = std::nullopt);
    // "Parallel task iterations": integer, 0 to 1000.
    static AppInputController::Validator parallelTaskCount();

    // The value of a field: its text when the validator accepts it, else `loaded`.
    static double secondsValue(AppInputController& input, double loaded);
    static int64_t integerValue(AppInputController& input, int64_t loaded);
};
