/*
 * Holds the isolate settings loaded into the "Advanced" tab and one text input per field, each
 * checked by its SettingsFieldRules rule. setSettings reloads the record and the texts;
 * getUpdatedValue reads the texts back into a copy of the loaded record, falling back field by
 * field to the loaded value.
 */
#include "toolkit/screens/settings/tabs/advanced_tab_controller.h"

#include "toolkit/screens/common/number_input_rules.h"
#include "toolkit/screens/settings/settings_field_rules.h"
#include "toolkit/util/decimal_format.h"

// Members initialise in declaration order, so rangeSendFileTimeout is already set from the
// moved-in parameter when the task-timeout rule reads it through this->, which is why the member
// and not the parameter is used there. Declaring taskTimeoutInput before rangeSendFileTimeout
// would hand the rule an unset member.
AdvancedTabController::AdvancedTabController(const AppSettings& settings, double sendFileTimeout,
                                             std::optional<RangeSendFileTimeout> rangeSendFileTimeout)
    : sendFileTimeout(sendFileTimeout),
      rangeSendFileTimeout(std::move(rangeSendFileTimeout)),
      threadCountInput(std::make_shared<AppInputController>(SettingsFieldRules::threadCount(),
                                                            QString::number(settings.isolates.isolatesNumber))),
      taskTimeoutInput(std::make_shared<AppInputController>(
          SettingsFieldRules::taskTimeout(sendFileTimeout, this->rangeSendFileTimeout),
          DecimalFormat::format(settings.isolates.isolateTaskTimeout))),
      parallelTaskCountInput(std::make_shared<AppInputController>(
          SettingsFieldRules::parallelTaskCount(), QString::number(settings.isolates.parallelTaskCount))),
      _isolates(settings.isolates) {}

AdvancedTabController::~AdvancedTabController() { dispose(); }

void AdvancedTabController::setSettings(const AppSettings& settings) {
    _isolates = settings.isolates;
    threadCountInput->setText(QString::number(_isolates.isolatesNumber));
    taskTimeoutInput->setText(DecimalFormat::format(_isolates.isolateTaskTimeout));
    parallelTaskCountInput->setText(QString::number(_isolates.parallelTaskCount));
}

// Example: with a loaded task timeout of 60, a text that the rule built from sendFileTimeout alone
// refuses, or one parseDecimal cannot read, gives 60 back; if that rule accepts "45.5", the result
// is 45.5.
IsolateSettings AdvancedTabController::getUpdatedValue() {
    IsolateSettings updated = _isolates;
    updated.isolatesNumber = SettingsFieldRules::integerValue(*threadCountInput, _isolates.isolatesNumber);
    // Also taken when refused only for being below a range's own send-file
    // timeout: Save refuses it then.
    taskTimeoutInput->validate();
    const QString taskTimeout = taskTimeoutInput->text();
    updated.isolateTaskTimeout =
        SettingsFieldRules::taskTimeout(sendFileTimeout)(taskTimeout)
            ? _isolates.isolateTaskTimeout
            : NumberInputRules::parseDecimal(taskTimeout).value_or(_isolates.isolateTaskTimeout);
    updated.parallelTaskCount = SettingsFieldRules::integerValue(*parallelTaskCountInput, _isolates.parallelTaskCount);
    return updated;
}

void AdvancedTabController::dispose() {
    threadCountInput->dispose();
    taskTimeoutInput->dispose();
    parallelTaskCountInput->dispose();
}
