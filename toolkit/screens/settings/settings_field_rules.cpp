/*
 * Builds the settings field validators as closures from text to an optional message, where nullopt
 * means valid. Integer fields share integerRule, which checks parsing, then the minimum, then the
 * maximum. Seconds fields parse decimals instead. secondsValue and integerValue read a field back
 * and fall back to the loaded value.
 */
#include "toolkit/screens/settings/settings_field_rules.h"

#include "toolkit/screens/common/number_input_rules.h"
#include "toolkit/util/decimal_format.h"

namespace {

using Validator = AppInputController::Validator;

// An unset bound skips its check, so its message is never used.
struct IntegerRule {
    QString invalid;
    std::optional<int64_t> min;
    QString belowMin;
    std::optional<int64_t> max;
    QString aboveMax;
};

Validator integerRule(IntegerRule rule) {
    return [rule](const QString& text) -> std::optional<QString> {
        const auto value = NumberInputRules::parseInteger(text);
        // Checks run in the order parse, minimum, maximum, and only the first failure is returned.
        if (!value) return rule.invalid;
        if (rule.min && *value < *rule.min) return rule.belowMin;
        if (rule.max && *value > *rule.max) return rule.aboveMax;
        return std::nullopt;
    };
}

// Example: "abc" gives "Invalid float value", "-1" gives "Could not be less than 0", and anything
// above maxSeconds gives the shared too-many-seconds message.
std::optional<QString> secondsError(const QString& text) {
    const auto value = NumberInputRules::parseDecimal(text);
    if (!value) return QStringLiteral("Invalid float value");
    if (*value < 0) return QStringLiteral("Could not be less than 0");
    if (*value > NumberInputRules::maxSeconds) return NumberInputRules::tooManySecondsMessage();
    return std::nullopt;
}

}  // namespace

Validator SettingsFieldRules::rediscoveryIterations() {
    return integerRule({QStringLiteral("Invalid integer value"), 0, QStringLiteral("Could not be less than 0"),
                        std::nullopt, QString()});
}

Validator SettingsFieldRules::seconds() { return &secondsError; }

Validator SettingsFieldRules::memoryLogsLimit() {
    return integerRule(
        {QStringLiteral("Invalid integer"), 1, QStringLiteral("Can not be less than 1"), std::nullopt, QString()});
}

Validator SettingsFieldRules::threadCount() {
    return integerRule({QStringLiteral("Invalid integer value"), 1, QStringLiteral("Could not be less than 1"), 10,
                        QStringLiteral("Could not be greater than 10")});
}

// Checks run in this order: parse, negative, below the application's send-file timeout, below the
// range's own, zero, and above maxSeconds. Example: with sendFileTimeout 30 and a range at 45 s,
// "40" passes the first three checks and is refused with the range's text and 45. With
// sendFileTimeout 0 and no range, "0" reaches the zero check.
Validator SettingsFieldRules::taskTimeout(double sendFileTimeout, std::optional<RangeSendFileTimeout> range) {
    return [sendFileTimeout, range](const QString& text) -> std::optional<QString> {
        const auto value = NumberInputRules::parseDecimal(text);
        if (!value) return QStringLiteral("Invalid float value");
        if (*value < 0) return QStringLiteral("Could not be less than 0");
        if (*value < sendFileTimeout) {
            return QStringLiteral("Could not be less than send file timeout (") +
                   DecimalFormat::format(sendFileTimeout) + QStringLiteral(")");
        }
        if (range && *value < range->seconds) {
            return QStringLiteral("Could not be less than send file timeout of range ") + range->range +
                   QStringLiteral(" (") + DecimalFormat::format(range->seconds) + QStringLiteral(")");
        }
        // Every worker job would fail at once.
        if (*value == 0) return QStringLiteral("Must be greater than 0");
        if (*value > NumberInputRules::maxSeconds) return NumberInputRules::tooManySecondsMessage();
        return std::nullopt;
    };
}

Validator SettingsFieldRules::parallelTaskCount() {
    return integerRule({QStringLiteral("Invalid integer value"), 0, QStringLiteral("Could not be less than 0"), 1000,
                        QStringLiteral("Could not be greater than 1000")});
}

double SettingsFieldRules::secondsValue(AppInputController& input, double loaded) {
    // When validate() returns true the loaded value is kept. Otherwise the text is parsed, and a
    // failed parse also falls back to loaded.
    if (input.validate()) return loaded;
    return NumberInputRules::parseDecimal(input.text()).value_or(loaded);
}

int64_t SettingsFieldRules::integerValue(AppInputController& input, int64_t loaded) {
    if (input.validate()) return loaded;
    return NumberInputRules::parseInteger(input.text()).value_or(loaded);
}
