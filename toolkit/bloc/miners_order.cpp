/*
 * Computes the table order of a miners snapshot as a permutation of its indexes. For a recognized
 * comparator each copy gets a precomputed SortKey and std::sort compares keys, breaking ties by
 * address (code, port, text); any other comparator is called directly in a stable sort with the
 * same tie-break. The loops poll BackgroundJob::stopRequested every 4096 copies, so a sort running
 * in a background job gives up when the program ends.
 */
#include "toolkit/bloc/miners_order.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miners_snapshot.h"
#include "toolkit_services/models/miners/base/miner_fields_description_mixin.h"

namespace {

// What a sort key is taken from.
enum class KeyKind { address, lockState, field };

struct Recognized {
    KeyKind kind;
    MinerFieldEnum field = MinerFieldEnum::ip;
    bool descending = false;
};

// Matches the comparator by function address; fields are tried in allMinerFields order, ascending
// before descending. Nullopt sends sorted down the direct-comparator path.
std::optional<Recognized> recognize(MinerComparator comparator) {
    using Mixin = BaseMinerComparatorsMixin;
    if (comparator == &Mixin::ipAscComparator) return Recognized{KeyKind::address};
    if (comparator == &Mixin::ipDescComparator) return Recognized{KeyKind::address, MinerFieldEnum::ip, true};
    if (comparator == &Mixin::lockStateAscComparator) return Recognized{KeyKind::lockState};
    if (comparator == &Mixin::lockStateDescComparator) return Recognized{KeyKind::lockState, MinerFieldEnum::ip, true};
    for (MinerFieldEnum field : allMinerFields()) {
        if (comparator == Mixin::comparator(field, ComparatorTypeEnum::asc)) return Recognized{KeyKind::field, field};
        if (comparator == Mixin::comparator(field, ComparatorTypeEnum::desc)) {
            return Recognized{KeyKind::field, field, true};
        }
    }
    return std::nullopt;
}

// A key compares by group, then number, then integer, then text (code units).
struct SortKey {
    int group = 0;
    double number = 0;
    std::int64_t integer = 0;
    QString text;
};

template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareKeys(const SortKey& a, const SortKey& b) {
    // The group decides first, so a NaN (group 1, number left at 0) never reaches the number
    // comparison, and the keys keep a strict weak order.
    if (a.group != b.group) return threeWay(a.group, b.group);
    if (a.number != b.number) return threeWay(a.number, b.number);
    if (a.integer != b.integer) return threeWay(a.integer, b.integer);
    const int text = QString::compare(a.text, b.text, Qt::CaseSensitive);
    return text < 0 ? -1 : (text > 0 ? 1 : 0);
}

// A floating-point number that sorts NaN after every other number, NaNs equal.
SortKey numberKey(double value) {
    SortKey key;
    if (std::isnan(value)) {
        key.group = 1;
    } else {
        key.number = value;
    }
    return key;
}

SortKey integerKey(std::int64_t value, int group = 0) {
    SortKey key;
    key.group = group;
    key.integer = value;
    return key;
}

// Giga-unit multiplier per hash-rate unit index: 10^(3i-9) for hashes, 10^(3i-36) for solutions.
constexpr std::array<double, kHrMeasureCount> kHashrateScale{
    1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12, 1e15, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12, 1e15,
};

// Absent -1, not a number 0, else the number.
double presetNumber(const std::optional<QString>& text) {
    // Examples: no text gives -1, "abc" gives 0, "2.5" gives 2.5; so absent presets sort before
    // unreadable ones.
    if (!text) return -1.0;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok && !std::isnan(value) ? value : 0.0;
}

// The field's own order (Part of the field table) as a key; the others by their text.
SortKey fieldKey(MinerFieldEnum field, const OrderableMiner& copy) {
    const OrderableMiner::Readings& r = copy.readings();
    switch (field) {
        case MinerFieldEnum::uptime:
            // An absent uptime counts as zero seconds.
            return integerKey(r.uptime.value_or(std::chrono::seconds::zero()).count());
        case MinerFieldEnum::hashrate: {
            // An absent unit counts as tHs and an absent rate as 0; the scaling lets rates read in
            // different units compare on one scale.
            const HrMeasureEnum unit = r.hashrateMeasure.value_or(HrMeasureEnum::tHs);
            return numberKey(r.hashrate.value_or(0.0) * kHashrateScale.at(static_cast<size_t>(hrMeasureIndex(unit))));
        }
        case MinerFieldEnum::minerPreset:
            return numberKey(presetNumber(r.minerPreset));
        case MinerFieldEnum::topPreset:
            return numberKey(presetNumber(r.topPreset));
        case MinerFieldEnum::minerStatus:
            // An absent status takes -1, before any state index of 0 or more.
            return integerKey(r.minerStatus ? minerStateIndex(*r.minerStatus) : -1);
        case MinerFieldEnum::chainState: {
            // Absent first; else the decimal number of the states' indexes: by
            // its count of significant digits, then digit by digit.
            if (!r.chainState) return integerKey(0, 0);
            SortKey key;
            key.group = 1;
            bool significant = false;
            for (ChainStateEnum state : *r.chainState) {
                const int digit = chainStateIndex(state);
                significant = significant || digit != 0;
                if (significant) key.text.append(QChar(u'0' + digit));
            }
            key.integer = key.text.size();
            return key;
        }
        case MinerFieldEnum::power:
            // Absent power is group 0, before every present reading, even a negative one.
            return r.power ? integerKey(*r.power, 1) : integerKey(0, 0);
        case MinerFieldEnum::chipTemp:
            return integerKey(r.chipTemp ? r.chipTemp->max : 0);
        case MinerFieldEnum::boardTemp:
            return integerKey(r.boardTemp ? r.boardTemp->max : 0);
        case MinerFieldEnum::fanSpeed: {
            // Keyed by the fastest fan; no list, or an empty one, counts as 0 rpm.
            if (!r.fanSpeed || r.fanSpeed->empty()) return integerKey(0);
            std::int64_t fastest = r.fanSpeed->front().rpm;
            for (const FanDto& fan : *r.fanSpeed) fastest = std::max(fastest, fan.rpm);
            return integerKey(fastest);
        }
        case MinerFieldEnum::hotelFeePercent:
            return numberKey(r.hotelFee ? r.hotelFee->percent : 0.0);
        default: {
            SortKey key;
            // Other fields compare by their displayed text, case-sensitively by UTF-16 code units,
            // with the no-data text for a missing value.
            key.text = MinerFieldsDescriptionMixin::fieldText(field, copy).value_or(MinerFieldDescription::noDataText());
            return key;
        }
    }
}

SortKey keyOf(const Recognized& by, const OrderableMiner& copy) {
    switch (by.kind) {
        case KeyKind::address:
            return integerKey(copy.ipCode());
        case KeyKind::lockState:
            // Locked miners (group 0) come before unlocked ones, each group ordered by address
            // code.
            return integerKey(copy.ipCode(), copy.unlocked() ? 1 : 0);
        case KeyKind::field:
            return fieldKey(by.field, copy);
    }
    return {};
}

// The number after the first ":" of an address; -1 without a port.
std::int64_t portOf(const QString& address) {
    const qsizetype colon = address.indexOf(u':');
    if (colon < 0) return -1;
    bool ok = false;
    const qlonglong port = QStringView(address).mid(colon + 1).trimmed().toLongLong(&ok);
    return ok ? port : -1;
}

// The address order with the port: ipCode, port (none first), text.
struct AddressKey {
    std::int64_t code = 0;
    std::int64_t port = -1;
    // Points at the copy's own address string, so it is valid only while the snapshot lives;
    // sorted uses it only within its own call.
    const QString* text = nullptr;
};

int compareAddresses(const AddressKey& a, const AddressKey& b) {
    if (a.code != b.code) return threeWay(a.code, b.code);
    if (a.port != b.port) return threeWay(a.port, b.port);
    const int text = QString::compare(*a.text, *b.text, Qt::CaseSensitive);
    return text < 0 ? -1 : (text > 0 ? 1 : 0);
}

// Gives up a sort when the program ends.
void checkStop(std::size_t done) {
    // Checks at done = 0, 4096, 8192 and so on; the thrown Stopped ends the job, which
    // BackgroundJob::run turns into nullopt.
    if (done % 4096 == 0 && BackgroundJob::stopRequested()) throw BackgroundJob::Stopped();
}

}  // namespace

// True when sorted will use precomputed keys rather than calling the comparator.
bool MinersOrder::hasSortKeys(MinerComparator comparator) { return recognize(comparator).has_value(); }

std::vector<std::uint32_t> MinersOrder::sorted(const MinersSnapshot& copies, MinerComparator comparator) {
    const std::size_t count = copies.size();
    std::vector<std::uint32_t> order(count);
    // order[k] starts as k and ends as the snapshot index of the copy shown in row k.
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::vector<AddressKey> addresses(count);
    for (std::size_t i = 0; i < count; ++i) {
        checkStop(i);
        const OrderableMiner& copy = copies.at(i);
        addresses[i] = AddressKey{copy.ipCode(), portOf(copy.ip()), &copy.ip()};
    }
    // Only the two address-based descending comparators reverse the tie-break; a descending field
    // still lists equal miners by ascending address.
    const bool tiesDescending = comparator == &BaseMinerComparatorsMixin::ipDescComparator ||
                                comparator == &BaseMinerComparatorsMixin::lockStateDescComparator;
    const auto byAddress = [&](std::uint32_t a, std::uint32_t b) {
        const int address = compareAddresses(addresses[a], addresses[b]);
        return tiesDescending ? address > 0 : address < 0;
    };
    const std::optional<Recognized> by = recognize(comparator);
    if (!by) {
        // Stable: a comparator that is not a strict weak order cannot make it overrun.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const Miner& first = copies.at(a);
            const Miner& second = copies.at(b);
            if (comparator(first, second)) return true;
            if (comparator(second, first)) return false;
            return byAddress(a, b);
        });
        return order;
    }
    std::vector<SortKey> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        checkStop(i);
        keys[i] = keyOf(*by, copies.at(i));
    }
    // Index 0 always triggers the check, so a stop requested while the keys were built ends the
    // job before sorting.
    checkStop(0);
    const bool descending = by->descending;
    // Keys are computed once per copy rather than once per comparison, so each comparison costs
    // only integer, double and string compares.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int key = compareKeys(keys[a], keys[b]);
        if (key != 0) return descending ? key > 0 : key < 0;
        return byAddress(a, b);
    });
    return order;
}
