#include "toolkit/screens/common/timeout_input_controller.h"

#include "toolkit/screens/common/number_input_rules.h"
#include "toolkit/util/decimal_format.h"

TimeoutInputController::TimeoutInputController(double seconds, bool held)
    : textController(DecimalFormat::format(seconds)),
      enabledStream(held),
      errorStream(std::nullopt),
      initialValue(held ? std::optional<double>(seconds) : std::nullopt) {}

std::optional<QString> TimeoutInputController::validateText(const QString& text) {
    const auto value = NumberInputRules::parseDecimal(text);
    if (!value) return QStringLiteral("Invalid timeout value. Must be valid float value");
    if (*value > NumberInputRules::maxSeconds) return NumberInputRules::tooManySecondsMessage();
    return std::nullopt;
}

void TimeoutInputController::validate() {
    auto error = validateText(textController.value());
    if (error != errorStream.value()) errorStream.add(std::move(error));
}

std::optional<double> TimeoutInputController::getValue() const {
    if (!enabledStream.value()) return std::nullopt;
    if (errorStream.value()) return initialValue;
    const auto value = NumberInputRules::parseDecimal(textController.value());
    if (!value) return std::nullopt;
    if (*value > NumberInputRules::maxSeconds) return initialValue;
    return value;
}

void TimeoutInputController::dispose() {
    textController.close();
    enabledStream.close();
    errorStream.close();
}
