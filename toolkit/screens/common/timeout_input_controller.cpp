/*
 * Wraps a validated seconds field together with its ticked box and its loaded value. validateText
 * serves as the field's validator, and getValue turns the field's state into the seconds it
 * contributes.
 */
#include "toolkit/screens/common/timeout_input_controller.h"

#include "toolkit/screens/common/number_input_rules.h"
#include "toolkit/util/decimal_format.h"

TimeoutInputController::TimeoutInputController(double seconds, bool held)
    : AppInputController(&TimeoutInputController::validateText, DecimalFormat::format(seconds)),
      enabledStream(held),
      initialValue(held ? std::optional<double>(seconds) : std::nullopt) {}

std::optional<QString> TimeoutInputController::validateText(const QString& text) {
    const auto value = NumberInputRules::parseDecimal(text);
    if (!value) return QStringLiteral("Invalid timeout value. Must be valid float value");
    if (*value > NumberInputRules::maxSeconds) return NumberInputRules::tooManySecondsMessage();
    return std::nullopt;
}

std::optional<double> TimeoutInputController::getValue() const {
    if (!enabledStream.value()) return std::nullopt;
    // A field showing an error falls back to the loaded value, or to nullopt when nothing was
    // loaded. For example, "abc" with a loaded 5 gives 5.
    if (errorStream.value()) return initialValue;
    const auto value = NumberInputRules::parseDecimal(text());
    if (!value) return std::nullopt;
    if (*value > NumberInputRules::maxSeconds) return initialValue;
    return value;
}

void TimeoutInputController::dispose() {
    AppInputController::dispose();
    enabledStream.close();
}
