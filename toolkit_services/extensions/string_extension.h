#pragma once

#include <QString>

#include <optional>

namespace StringExtension {

// The first character in upper case, the rest unchanged; "" stays "".
QString capitalize(const QString& text);

// None when the text is empty after trimming; otherwise the text itself, untrimmed.
std::optional<QString> nullIfEmpty(const QString& text);

}  // namespace StringExtension
