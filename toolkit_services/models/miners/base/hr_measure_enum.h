#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

// Hash-rate units in two families (hashes and solutions), each step a factor of 1000.
// The order matters: the hash family is index 0..8, the solution family 9..17.
enum class HrMeasureEnum {
    hs,
    kHs,
    mHs,
    gHs,
    tHs,
    pHs,
    eHs,
    zHs,
    yHs,
    sols,
    kSols,
    mSols,
    gSols,
    tSols,
    pSols,
    eSols,
    zSols,
    ySols,
};

inline constexpr int kHrMeasureCount = 18;

int hrMeasureIndex(HrMeasureEnum unit);
// The unit at an index 0..17; none outside.
std::optional<HrMeasureEnum> hrMeasureFromIndex(int index);

// Display label ("kH/s").
QString hrMeasureLabel(HrMeasureEnum unit);
// Text used where a record carries a unit ("KH/s").
QString hrMeasureJsonText(HrMeasureEnum unit);
// Exact JSON text to unit; none when no unit has that text.
std::optional<HrMeasureEnum> hrMeasureFromJsonText(const QString& text);

// The first unit whose label equals the text, ignoring case; none when no label matches.
std::optional<HrMeasureEnum> hrMeasureTryParse(const QString& text);

// Scales a value reported in `unit` up while it exceeds 1000, staying in the unit's family.
// Non-finite values keep their unit. Returns (value, unit).
std::pair<double, HrMeasureEnum> hrMeasureNormalize(HrMeasureEnum unit, double value);
// Same, handing the results to callbacks: value first, then unit.
void hrMeasureNormalize(HrMeasureEnum unit, double value, const std::function<void(double)>& onValue,
                        const std::function<void(HrMeasureEnum)>& onUnit);
