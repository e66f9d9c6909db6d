/*
 * Text helpers: capitalize upper-cases only the first code point, and nullIfEmpty treats
 * whitespace-only text as missing.
 */
#include "toolkit_services/extensions/string_extension.h"

namespace StringExtension {

QString capitalize(const QString& text) {
    if (text.isEmpty()) return text;
    // A surrogate pair is one character.
    const qsizetype first = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

std::optional<QString> nullIfEmpty(const QString& text) {
    // "  " gives none, while " a " is returned with its spaces.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

}  // namespace StringExtension
