#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// How the window's number fields read their text. Seconds fields refuse
// values above maxSeconds, so no typed value reaches the seconds-to-
// milliseconds conversion unbounded.
class NumberInputRules {
public:
    static constexpr double maxSeconds = 1000000.0;

    // The text as a finite decimal number ("1." and ".5" included), or nullopt.
    static std::optional<double> parseDecimal(const QString& text);
    // The text as a whole number within 64 bits, or nullopt ("1.5", "" and
    // overflowing texts give nullopt).
    static std::optional<int64_t> parseInteger(const QString& text);
    // The refusal of a seconds value above maxSeconds.
    static QString tooManySecondsMessage();
};
