/*
 * Static helpers that turn page text into optional values: a capture group of a regular
 * expression, or a trimmed integer or number that reads as absent rather than zero when it does
 * not parse.
 */
#include "toolkit_services/dto/miner/whats_miner/html_parsing_helper_mixin.h"

std::optional<QString> HtmlParsingHelperMixin::parseExpressionValue(const QRegularExpression& expression, int group,
                                                                    const QString& text,
                                                                    std::optional<QString> fallback) {
    // Only the first match counts; a group that took no part in it gives an empty string, not the
    // fallback.
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) return fallback;
    return match.captured(group);
}

std::optional<int64_t> HtmlParsingHelperMixin::parseInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    // Base 10 only, and trailing text fails the whole read: "12 MHz" gives absent.
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<double> HtmlParsingHelperMixin::parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}
