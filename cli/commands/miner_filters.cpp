/*
 * Turns a run's filter options into substring tests on each miner's readings and keeps the miners
 * that pass. fromResults copies the options that were given. passes checks model, install type,
 * platform and then firmware, stopping at the first failure. apply runs passes over a map.
 */
#include "cli/commands/miner_filters.h"

#include "toolkit_services/models/miners/base/miner.h"

namespace {

// Whether the reading contains the value; an absent reading passes unless required.
bool contains(const std::optional<QString>& reading, const QString& value, bool required) {
    // Example: with the platform filter "x", a miner that has no platform reading passes when
    // requireReadings is false and fails when it is true.
    if (!reading) return !required;
    return reading->contains(value);
}

}  // namespace

MinerFilters MinerFilters::fromResults(const ArgResults& results, bool requireReadings) {
    MinerFilters filters;
    auto given = [&results](const char* name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        return results.wasParsed(key) ? results.value(key) : std::nullopt;
    };
    filters.model = given("model");
    filters.installType = given("install-type");
    filters.platform = given("platform");
    filters.includedFirmware = given("inc-fw-ver");
    filters.excludedFirmware = given("exc-fw-ver");
    filters.requireReadings = requireReadings;
    return filters;
}

bool MinerFilters::passes(const Miner& miner) const {
    if (model) {
        std::optional<QString> reading = miner.model();
        if (reading) {
            // The reading loses its spaces and hyphens and is lowered, while the filter only loses
            // its hyphens. Example: "S19 Pro-X" becomes "s19prox", which contains the filter
            // "s19-pro" once it is reduced to "s19pro".
            reading = reading->remove(QLatin1Char(' ')).remove(QLatin1Char('-')).toLower();
        }
        if (!contains(reading, QString(*model).remove(QLatin1Char('-')), requireReadings)) return false;
    }
    if (installType) {
        const auto reading = miner.installType();
        // Only the reading is lowered; the filter value is compared exactly as it was given.
        if (!contains(reading ? std::optional(reading->toLower()) : std::nullopt, *installType, requireReadings)) {
            return false;
        }
    }
    if (platform) {
        const auto reading = miner.platform();
        if (!contains(reading ? std::optional(reading->toLower()) : std::nullopt, *platform, requireReadings)) {
            return false;
        }
    }
    const auto firmware = miner.firmware();
    // The firmware filters ignore case on both sides. A miner without a firmware reading passes
    // both of them whatever requireReadings is.
    if (includedFirmware && firmware && !firmware->toLower().contains(includedFirmware->toLower())) return false;
    if (excludedFirmware && firmware && firmware->toLower().contains(excludedFirmware->toLower())) return false;
    return true;
}

MinersMap MinerFilters::apply(const MinersMap& miners) const {
    MinersMap chosen;
    for (const auto& [ip, miner] : miners) {
        // Null entries are dropped along with the miners that fail.
        if (miner && passes(*miner)) chosen.insert({ip, miner});
    }
    return chosen;
}
