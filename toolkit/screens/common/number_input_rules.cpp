/*
 * Parses field texts with Qt's number conversions, turning every failure into nullopt, and holds
 * the seconds cap's refusal text.
 */
#include "toolkit/screens/common/number_input_rules.h"

#include <cmath>

std::optional<double> NumberInputRules::parseDecimal(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int64_t> NumberInputRules::parseInteger(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return static_cast<int64_t>(value);
}

QString NumberInputRules::tooManySecondsMessage() { return QStringLiteral("Could not be greater than 1000000"); }
