/*
 * Turns a miner's virtual readings into the table's cell texts and sort orders. fieldText builds
 * each column's text, or none for a missing reading. hasOwnOrder picks the eleven fields compared
 * by number, and compareField gives their -1/0/1 order, falling back to comparing texts with "no
 * data" for absent ones. applyFieldGetters makes one bound description per field, which calls back
 * into these functions when read. Every getter is called again on each use; nothing here caches.
 */
#include "toolkit_services/models/miners/base/miner_fields_description_mixin.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "toolkit_services/extensions/duration_extensions.h"
#include "toolkit_services/extensions/string_extension.h"
#include "toolkit_services/models/miners/base/miner.h"

namespace {

// Needs only operator<, so it also orders bools (false before true) and durations.
template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A total order on doubles: NaN after every number, NaNs equal.
int compareDoubles(double a, double b) {
    // threeWay on the NaN flags puts the non-NaN side first: compareDoubles(1.0, NaN) is -1, and
    // two NaNs give 0.
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    if (aNan || bNan) return threeWay(aNan, bNan);
    return threeWay(a, b);
}

int compareTexts(const QString& a, const QString& b) {
    // QString::compare may return any negative or positive int; the result is clamped to -1, 0 or
    // 1.
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

QString joinedBySeparator(const QStringList& parts) { return parts.join(QStringLiteral(" | ")); }

// Copies the whole pool list on each call; an absent list, or fewer pools than index+1, gives
// none.
std::optional<MinerPool> poolAt(const Miner& miner, size_t index) {
    auto pools = miner.pools();
    if (!pools || pools->size() <= index) return std::nullopt;
    return (*pools)[index];
}

QString minerStateText(MinerStateEnum state) {
    // Indexed by minerStateIndex, so the texts must follow that index order; at() throws for an
    // index past the table.
    static const std::array<const char*, kMinerStateCount> texts{
        "Mining", "Initializing", "Starting", "Auto tuning", "Restarting", "Shutting down", "Stopped", "Failure"};
    return QString::fromLatin1(texts.at(static_cast<size_t>(minerStateIndex(state))));
}

QString chainLetter(ChainStateEnum state) {
    // V for the first three chain states, and X for failure, disconnected, disabled and unknown.
    switch (state) {
        case ChainStateEnum::initializing:
        case ChainStateEnum::mining:
        case ChainStateEnum::stopped:
            return QStringLiteral("V");
        default:
            return QStringLiteral("X");
    }
}

// Giga-unit multiplier per hash-rate unit index: 10^(3i-9) for hashes, 10^(3i-36) for solutions.
constexpr std::array<double, kHrMeasureCount> kHashrateScale{
    1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12, 1e15,
    1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12, 1e15,
};

// A missing unit counts as TH/s, the unit the cell shows for it.
double scaledHashrate(const Miner& miner) {
    // Example: 2 PH/s (index 5) gives 2 × 1e6, and 2000 TH/s (index 4) gives 2000 × 1e3, so the
    // two compare equal; a missing rate counts as 0. Units at the same step of both families share
    // a factor, so 1 GH/s equals 1 GSol/s.
    const double value = miner.hashrate().value_or(0.0);
    const HrMeasureEnum unit = miner.hashrateMeasure().value_or(HrMeasureEnum::tHs);
    return value * kHashrateScale.at(static_cast<size_t>(hrMeasureIndex(unit)));
}

// Absent -1, not a number 0, else the number.
double presetNumber(const std::optional<QString>& text) {
    // Example: absent gives -1, "auto" gives 0 and "110" gives 110, so absent presets sort before
    // non-numeric ones, which sort before positive numbers.
    if (!text) return -1.0;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || std::isnan(value)) return 0.0;
    return value;
}

// The chain key is the decimal number whose digits are the states' indexes in chain order.
// Compared as a number of any length: no overflow for long lists. Absent sorts first (-1).
int compareChains(const std::optional<std::vector<ChainStateEnum>>& a,
                  const std::optional<std::vector<ChainStateEnum>>& b) {
    // Absent sorts before present, and two absent lists are equal. An empty list has no digits and
    // ties with a list of only initializing chains.
    if (!a || !b) return threeWay(a.has_value(), b.has_value());
    // Initializing has index 0, so leading initializing chains are skipped like leading zeros. The
    // count of remaining digits decides first, then the digits from the left.
    auto firstSignificant = [](const std::vector<ChainStateEnum>& chains) {
        return std::find_if(chains.begin(), chains.end(), [](ChainStateEnum s) { return chainStateIndex(s) != 0; });
    };
    const auto aStart = firstSignificant(*a);
    const auto bStart = firstSignificant(*b);
    const auto aDigits = std::distance(aStart, a->end());
    const auto bDigits = std::distance(bStart, b->end());
    if (aDigits != bDigits) return threeWay(aDigits, bDigits);
    // Example: [mining, failure] is 13, and [initializing, stopped, mining] is 021, that is 21;
    // both have two digits, and 1 < 2 gives -1.
    for (auto ai = aStart, bi = bStart; ai != a->end(); ++ai, ++bi) {
        const int result = threeWay(chainStateIndex(*ai), chainStateIndex(*bi));
        if (result != 0) return result;
    }
    return 0;
}

int64_t fastestFan(const Miner& miner) {
    const auto fans = miner.fanSpeed();
    // No fan list, or an empty one, counts as 0 rpm.
    if (!fans || fans->empty()) return 0;
    int64_t fastest = fans->front().rpm;
    for (const FanDto& fan : *fans) fastest = std::max(fastest, fan.rpm);
    return fastest;
}

// Compares only a range's maximum; an absent range counts as 0.
int64_t maxTemp(const std::optional<TempRangeDto>& range) { return range ? range->max : 0; }

}  // namespace

// Formats fixed-point for zero and for magnitudes from 1e-6 up to below 1e21, and scientific
// otherwise, using to_chars's shortest round-trip digits; a fixed result without a point gets
// ".0". Examples: 2.0 gives "2.0", 1.5 gives "1.5", 1e21 gives "1e+21".
QString MinerFieldsDescriptionMixin::doubleText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer.data(), result.ptr);
    if (fixed && text.find('.') == std::string::npos) text += ".0";
    return QString::fromStdString(text);
}

std::optional<QString> MinerFieldsDescriptionMixin::fieldText(MinerFieldEnum field, const Miner& miner) {
    switch (field) {
        case MinerFieldEnum::ip:
            // Shows the address as discovered, port included; since IP has no own order, sorting
            // by this field compares this text, not ipCode.
            return miner.ip();
        case MinerFieldEnum::lockState:
            return miner.unlocked() ? QStringLiteral("Unlocked") : QStringLiteral("Locked");
        case MinerFieldEnum::model:
            return miner.model();
        case MinerFieldEnum::uptime: {
            const auto uptime = miner.uptime();
            if (!uptime) return std::nullopt;
            return DurationExtensions::toUserString(*uptime);
        }
        case MinerFieldEnum::hashrate: {
            const auto hashrate = miner.hashrate();
            if (!hashrate) return std::nullopt;
            // Shows two decimals and the unit's label, with TH/s when the unit is missing: 95.126
            // with no unit shows "95.13 TH/s".
            return QString::number(*hashrate, 'f', 2) + QLatin1Char(' ') +
                   hrMeasureLabel(miner.hashrateMeasure().value_or(HrMeasureEnum::tHs));
        }
        case MinerFieldEnum::minerPreset:
            return miner.minerPreset();
        case MinerFieldEnum::topPreset:
            return miner.topPreset();
        case MinerFieldEnum::minerStatus: {
            const auto status = miner.minerStatus();
            if (!status) return std::nullopt;
            return minerStateText(*status);
        }
        case MinerFieldEnum::chainState: {
            const auto chains = miner.chainState();
            if (!chains) return std::nullopt;
            QStringList letters;
            // Example: [mining, failure] shows "V | X"; an empty list is present and shows an
            // empty text, not "no data".
            for (ChainStateEnum state : *chains) letters << chainLetter(state);
            return joinedBySeparator(letters);
        }
        case MinerFieldEnum::platform: {
            const auto platform = miner.platform();
            if (!platform) return std::nullopt;
            // Shown capitalized by StringExtension::capitalize; sorting compares these capitalized
            // texts.
            return StringExtension::capitalize(*platform);
        }
        case MinerFieldEnum::installType: {
            const auto installType = miner.installType();
            if (!installType) return std::nullopt;
            return StringExtension::capitalize(*installType);
        }
        case MinerFieldEnum::firmware:
            return miner.firmware();
        case MinerFieldEnum::power: {
            const auto power = miner.power();
            if (!power) return std::nullopt;
            return QString::number(*power);
        }
        case MinerFieldEnum::chipTemp: {
            const auto range = miner.chipTemp();
            if (!range) return std::nullopt;
            return range->toString();
        }
        case MinerFieldEnum::boardTemp: {
            const auto range = miner.boardTemp();
            if (!range) return std::nullopt;
            return range->toString();
        }
        case MinerFieldEnum::fanSpeed: {
            const auto fans = miner.fanSpeed();
            if (!fans) return std::nullopt;
            QStringList rpms;
            for (const FanDto& fan : *fans) rpms << QString::number(fan.rpm);
            return joinedBySeparator(rpms);
        }
        case MinerFieldEnum::pool1ulr:
        case MinerFieldEnum::pool2ulr:
        case MinerFieldEnum::pool3ulr: {
            // Relies on the URL and worker fields alternating in the enum: pool2ulr is two past
            // pool1ulr, so its index is 1.
            const size_t index = (static_cast<size_t>(field) - static_cast<size_t>(MinerFieldEnum::pool1ulr)) / 2;
            const auto pool = poolAt(miner, index);
            if (!pool) return std::nullopt;
            return pool->url;
        }
        case MinerFieldEnum::pool1worker:
        case MinerFieldEnum::pool2worker:
        case MinerFieldEnum::pool3worker: {
            // Same pairing counted from pool1worker: pool3worker gives index 2.
            const size_t index = (static_cast<size_t>(field) - static_cast<size_t>(MinerFieldEnum::pool1worker)) / 2;
            const auto pool = poolAt(miner, index);
            if (!pool) return std::nullopt;
            return pool->user;
        }
        case MinerFieldEnum::hotelFeeEnabled: {
            const auto fee = miner.hotelFee();
            if (!fee) return std::nullopt;
            return fee->enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
        }
        case MinerFieldEnum::hotelFeeUrl: {
            const auto fee = miner.hotelFee();
            if (!fee) return std::nullopt;
            return fee->url;
        }
        case MinerFieldEnum::hotelFeeWorker: {
            const auto fee = miner.hotelFee();
            if (!fee) return std::nullopt;
            return fee->worker;
        }
        case MinerFieldEnum::hotelFeePercent: {
            const auto fee = miner.hotelFee();
            if (!fee) return std::nullopt;
            // The percent goes through doubleText, so 2.5 shows "2.5" and 2 shows "2.0".
            return doubleText(fee->percent);
        }
    }
    // Reached only for a value outside the enum's cases.
    return std::nullopt;
}

// The fields with a numeric order in compareField; every other field, including IP and lock state,
// is ordered by its text.
bool MinerFieldsDescriptionMixin::hasOwnOrder(MinerFieldEnum field) {
    switch (field) {
        case MinerFieldEnum::uptime:
        case MinerFieldEnum::hashrate:
        case MinerFieldEnum::minerPreset:
        case MinerFieldEnum::topPreset:
        case MinerFieldEnum::minerStatus:
        case MinerFieldEnum::chainState:
        case MinerFieldEnum::power:
        case MinerFieldEnum::chipTemp:
        case MinerFieldEnum::boardTemp:
        case MinerFieldEnum::fanSpeed:
        case MinerFieldEnum::hotelFeePercent:
            return true;
        default:
            return false;
    }
}

int MinerFieldsDescriptionMixin::compareField(MinerFieldEnum field, const Miner& a, const Miner& b) {
    switch (field) {
        case MinerFieldEnum::uptime:
            // A missing uptime counts as zero seconds and ties with an uptime of 0.
            return threeWay(a.uptime().value_or(std::chrono::seconds::zero()),
                            b.uptime().value_or(std::chrono::seconds::zero()));
        case MinerFieldEnum::hashrate:
            return compareDoubles(scaledHashrate(a), scaledHashrate(b));
        case MinerFieldEnum::minerPreset:
            return compareDoubles(presetNumber(a.minerPreset()), presetNumber(b.minerPreset()));
        case MinerFieldEnum::topPreset:
            return compareDoubles(presetNumber(a.topPreset()), presetNumber(b.topPreset()));
        case MinerFieldEnum::minerStatus: {
            // An absent status counts as -1.
            auto index = [](const Miner& m) { return m.minerStatus() ? minerStateIndex(*m.minerStatus()) : -1; };
            return threeWay(index(a), index(b));
        }
        case MinerFieldEnum::chainState:
            return compareChains(a.chainState(), b.chainState());
        case MinerFieldEnum::power: {
            // Miners without power come first; two of them are equal (a consistent order).
            const auto aPower = a.power();
            const auto bPower = b.power();
            if (!aPower || !bPower) return threeWay(aPower.has_value(), bPower.has_value());
            return threeWay(*aPower, *bPower);
        }
        case MinerFieldEnum::chipTemp:
            return threeWay(maxTemp(a.chipTemp()), maxTemp(b.chipTemp()));
        case MinerFieldEnum::boardTemp:
            return threeWay(maxTemp(a.boardTemp()), maxTemp(b.boardTemp()));
        case MinerFieldEnum::fanSpeed:
            return threeWay(fastestFan(a), fastestFan(b));
        case MinerFieldEnum::hotelFeePercent: {
            // A missing fee counts as 0 percent.
            auto percent = [](const Miner& m) {
                const auto fee = m.hotelFee();
                return fee ? fee->percent : 0.0;
            };
            return compareDoubles(percent(a), percent(b));
        }
        default: {
            // Absent texts become "no data" first, so this order matches comparing the cells'
            // display values.
            const auto aText = fieldText(field, a);
            const auto bText = fieldText(field, b);
            return compareTexts(aText.value_or(MinerFieldDescription::noDataText()),
                                bText.value_or(MinerFieldDescription::noDataText()));
        }
    }
}

// The bound descriptions only refer to the miner, so the returned vector must not outlive it.
std::vector<MinerFieldDescription> MinerFieldsDescriptionMixin::applyFieldGetters(const Miner& miner) {
    std::vector<MinerFieldDescription> descriptions;
    descriptions.reserve(kMinerFieldCount);
    for (MinerFieldEnum field : allMinerFields()) descriptions.push_back(MinerFieldDescription::bound(field, miner));
    return descriptions;
}
