/*
 * Supplies miner orderings. A compile-time table holds, for every MinerFieldEnum value, ascending
 * and descending less-than and three-way functions built on that field's description comparison;
 * comparators() exposes the less-than pairs as a lazily built ordered map. Hand-written
 * comparisons order by IP code, then port and address text, or by lock state.
 */
#include "toolkit_services/models/miners/base/base_miner_comparators_mixin.h"

#include <QStringView>

#include <array>
#include <cstdint>
#include <utility>

#include "toolkit_services/models/miners/base/miner.h"

namespace {

template <typename T>
int threeWay(const T& a, const T& b) {
    // Uses only operator<, so any type with it works; equal values give 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <MinerFieldEnum Field>
int compareAsc(const Miner& a, const Miner& b) {
    return a.description(Field).compareTo(b);
}

template <MinerFieldEnum Field>
int compareDesc(const Miner& a, const Miner& b) {
    return b.description(Field).compareTo(a);
}

template <MinerFieldEnum Field>
bool lessAsc(const Miner& a, const Miner& b) {
    return compareAsc<Field>(a, b) < 0;
}

template <MinerFieldEnum Field>
bool lessDesc(const Miner& a, const Miner& b) {
    // True when b orders before a in the ascending order.
    return compareDesc<Field>(a, b) < 0;
}

struct FieldFunctions {
    MinerComparator asc;
    MinerComparator desc;
    MinerThreeWayComparator ascThreeWay;
    MinerThreeWayComparator descThreeWay;
};

template <size_t... I>
constexpr std::array<FieldFunctions, kMinerFieldCount> makeFunctions(std::index_sequence<I...>) {
    return {FieldFunctions{&lessAsc<static_cast<MinerFieldEnum>(I)>, &lessDesc<static_cast<MinerFieldEnum>(I)>,
                           &compareAsc<static_cast<MinerFieldEnum>(I)>,
                           &compareDesc<static_cast<MinerFieldEnum>(I)>}...};
}

constexpr std::array<FieldFunctions, kMinerFieldCount> kFunctions =
    makeFunctions(std::make_index_sequence<kMinerFieldCount>{});

// The number after the first ":" of an address; -1 without a port.
int64_t portOf(const QString& address) {
    const qsizetype colon = address.indexOf(u':');
    if (colon < 0) return -1;
    bool ok = false;
    const qlonglong port = QStringView(address).mid(colon + 1).trimmed().toLongLong(&ok);
    return ok ? port : -1;
}

}  // namespace

const tsl::ordered_map<MinerFieldEnum, BaseMinerComparatorsMixin::ComparatorsByType>&
BaseMinerComparatorsMixin::comparators() {
    // Initialised once even with concurrent first calls, with fields in allMinerFields order.
    static const tsl::ordered_map<MinerFieldEnum, ComparatorsByType> table = [] {
        tsl::ordered_map<MinerFieldEnum, ComparatorsByType> all;
        for (MinerFieldEnum field : allMinerFields()) {
            const FieldFunctions& f = kFunctions[static_cast<size_t>(field)];
            ComparatorsByType byType;
            byType.insert({ComparatorTypeEnum::asc, f.asc});
            byType.insert({ComparatorTypeEnum::desc, f.desc});
            all.insert({field, std::move(byType)});
        }
        return all;
    }();
    return table;
}

MinerComparator BaseMinerComparatorsMixin::comparator(MinerFieldEnum field, ComparatorTypeEnum type) {
    // at throws std::out_of_range for a value outside the table instead of reading past it.
    const FieldFunctions& f = kFunctions.at(static_cast<size_t>(field));
    // Any type other than asc selects desc.
    return type == ComparatorTypeEnum::asc ? f.asc : f.desc;
}

MinerThreeWayComparator BaseMinerComparatorsMixin::threeWayComparator(MinerFieldEnum field, ComparatorTypeEnum type) {
    const FieldFunctions& f = kFunctions.at(static_cast<size_t>(field));
    return type == ComparatorTypeEnum::asc ? f.ascThreeWay : f.descThreeWay;
}

// The codes are compared, not subtracted: no narrowing of a difference.
int BaseMinerComparatorsMixin::compareIpAsc(const Miner& a, const Miner& b) { return threeWay(a.ipCode(), b.ipCode()); }

int BaseMinerComparatorsMixin::compareAddressAsc(const Miner& a, const Miner& b) {
    if (const int byCode = compareIpAsc(a, b); byCode != 0) return byCode;
    if (const int byPort = threeWay(portOf(a.ip()), portOf(b.ip())); byPort != 0) return byPort;
    return threeWay(a.ip(), b.ip());
}

int BaseMinerComparatorsMixin::compareIpDesc(const Miner& a, const Miner& b) { return threeWay(b.ipCode(), a.ipCode()); }

int BaseMinerComparatorsMixin::compareLockStateAsc(const Miner& a, const Miner& b) {
    const bool aUnlocked = a.unlocked();
    if (aUnlocked == b.unlocked()) return compareIpAsc(a, b);
    // Ascending puts locked miners first; equal lock states fall back to IP ascending.
    return aUnlocked ? 1 : -1;
}

int BaseMinerComparatorsMixin::compareLockStateDesc(const Miner& a, const Miner& b) {
    const bool bUnlocked = b.unlocked();
    if (a.unlocked() == bUnlocked) return compareIpDesc(a, b);
    // Descending puts unlocked miners first; ties fall back to IP descending.
    return bUnlocked ? 1 : -1;
}

// Less-than forms of the three-way comparisons, usable with std::sort.
bool BaseMinerComparatorsMixin::ipAscComparator(const Miner& a, const Miner& b) { return compareIpAsc(a, b) < 0; }

bool BaseMinerComparatorsMixin::ipDescComparator(const Miner& a, const Miner& b) { return compareIpDesc(a, b) < 0; }

bool BaseMinerComparatorsMixin::lockStateAscComparator(const Miner& a, const Miner& b) {
    return compareLockStateAsc(a, b) < 0;
}

bool BaseMinerComparatorsMixin::lockStateDescComparator(const Miner& a, const Miner& b) {
    return compareLockStateDesc(a, b) < 0;
}
