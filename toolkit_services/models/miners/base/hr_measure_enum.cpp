/*
 * Gives each hash-rate unit a display label and a record text from one table indexed by the enum's
 * value, and parses either text back. It also rescales a value up through its unit's family while
 * the value exceeds 1000, never leaving that family.
 */
#include "toolkit_services/models/miners/base/hr_measure_enum.h"

#include <array>
#include <cmath>

namespace {

struct UnitTexts {
    const char* label;
    const char* json;
};

// Rows follow the enum order; the label and the JSON text differ only in the kilo prefix,
// lower-case in the label and upper-case in the JSON text.
constexpr std::array<UnitTexts, kHrMeasureCount> kTexts{{
    {"H/s", "H/s"},
    {"kH/s", "KH/s"},
    {"MH/s", "MH/s"},
    {"GH/s", "GH/s"},
    {"TH/s", "TH/s"},
    {"PH/s", "PH/s"},
    {"EH/s", "EH/s"},
    {"ZH/s", "ZH/s"},
    {"YH/s", "YH/s"},
    {"Sol/s", "Sol/s"},
    {"kSol/s", "KSol/s"},
    {"MSol/s", "MSol/s"},
    {"GSol/s", "GSol/s"},
    {"TSol/s", "TSol/s"},
    {"PSol/s", "PSol/s"},
    {"ESol/s", "ESol/s"},
    {"ZSol/s", "ZSol/s"},
    {"YSol/s", "YSol/s"},
}};

// Indexes of the last unit in each family, YH/s and YSol/s; normalizing never steps past them.
constexpr int kLastHashIndex = 8;
constexpr int kLastSolutionIndex = 17;

}  // namespace

int hrMeasureIndex(HrMeasureEnum unit) { return static_cast<int>(unit); }

std::optional<HrMeasureEnum> hrMeasureFromIndex(int index) {
    if (index < 0 || index >= kHrMeasureCount) return std::nullopt;
    return static_cast<HrMeasureEnum>(index);
}

QString hrMeasureLabel(HrMeasureEnum unit) {
    return QString::fromLatin1(kTexts.at(static_cast<size_t>(hrMeasureIndex(unit))).label);
}

QString hrMeasureJsonText(HrMeasureEnum unit) {
    return QString::fromLatin1(kTexts.at(static_cast<size_t>(hrMeasureIndex(unit))).json);
}

std::optional<HrMeasureEnum> hrMeasureFromJsonText(const QString& text) {
    for (int i = 0; i < kHrMeasureCount; ++i) {
        if (text == QLatin1String(kTexts[static_cast<size_t>(i)].json)) return static_cast<HrMeasureEnum>(i);
    }
    return std::nullopt;
}

// Labels differ even when case is ignored, so "mh/s" and "MH/S" both give MH/s.
std::optional<HrMeasureEnum> hrMeasureTryParse(const QString& text) {
    const QString lower = text.toLower();
    for (int i = 0; i < kHrMeasureCount; ++i) {
        if (lower == QString::fromLatin1(kTexts[static_cast<size_t>(i)].label).toLower()) {
            return static_cast<HrMeasureEnum>(i);
        }
    }
    return std::nullopt;
}

std::pair<double, HrMeasureEnum> hrMeasureNormalize(HrMeasureEnum unit, double value) {
    const int index = hrMeasureIndex(unit);
    // Steps left before the family's last unit: kH/s (index 1) may climb 7 steps, and YSol/s may
    // climb none.
    const int maxSteps = (index <= kLastHashIndex ? kLastHashIndex : kLastSolutionIndex) - index;
    int steps = 0;
    if (std::isfinite(value)) {
        // Bounded by the family cap, so the loop ends for any input.
        double scaled = value;
        // A value of exactly 1000 stays as it is, and negative values never scale.
        while (scaled > 1000 && steps < maxSteps) {
            scaled /= 1000;
            ++steps;
        }
    }
    // Divides the original value rather than keeping the loop's quotient: 2,500,000 kH/s takes two
    // steps and becomes 2.5 GH/s. For NaN or infinity, steps stays 0 and the value comes back
    // unchanged.
    const double result = value / std::pow(10.0, 3 * steps);
    return {result, static_cast<HrMeasureEnum>(index + steps)};
}

void hrMeasureNormalize(HrMeasureEnum unit, double value, const std::function<void(double)>& onValue,
                        const std::function<void(HrMeasureEnum)>& onUnit) {
    const auto [normalized, normalizedUnit] = hrMeasureNormalize(unit, value);
    if (onValue) onValue(normalized);
    if (onUnit) onUnit(normalizedUnit);
}
