#pragma once

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <optional>

// Picks values out of HTML pages with regular expressions (case-sensitive,
// not multi-line, '.' not matching newlines: the QRegularExpression defaults).
class HtmlParsingHelperMixin {
public:
    // The text of `group` in the first match, else the fallback (absent when none).
    static std::optional<QString> parseExpressionValue(const QRegularExpression& expression, int group,
                                                       const QString& text,
                                                       std::optional<QString> fallback = std::nullopt);

    // A decimal integer (optional sign, surrounding blanks ignored); absent otherwise.
    static std::optional<int64_t> parseInteger(const QString& text);
    // A decimal number (surrounding blanks ignored); absent otherwise.
    static std::optional<double> parseNumber(const QString& text);
};
