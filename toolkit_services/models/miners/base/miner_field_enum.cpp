/*
 * Header labels and the full ordered list of miner fields. Both tables are indexed by the enum's
 * value, so their entries must follow the enum's declaration order.
 */
#include "toolkit_services/models/miners/base/miner_field_enum.h"

namespace {

// UTF-16 literals let the temperature labels carry U+02DA; getStringValue converts them with
// fromUtf16.
constexpr std::array<const char16_t*, kMinerFieldCount> kLabels{
    u"IP",
    u"Lock state",
    u"Model",
    u"Uptime",
    u"Hashrate",
    u"Preset",
    u"Top Preset",
    u"Miner status",
    u"Chains status",
    u"Platform",
    u"Install type",
    u"Firmware",
    u"Power",
    u"Chip t\u02DA",
    u"Board t\u02DA",
    u"FAN speed",
    u"Pool 1 Url",
    u"Pool 1 Worker",
    u"Pool 2 Url",
    u"Pool 2 Worker",
    u"Pool 3 Url",
    u"Pool 3 Worker",
    u"Hotel Fee Status",
    u"Hotel Fee Url",
    u"Hotel Fee Worker",
    u"Hotel Fee Percent",
};

// Builds the list at compile time from indexes 0..25, so it matches the enum's count.
constexpr std::array<MinerFieldEnum, kMinerFieldCount> makeAll() {
    std::array<MinerFieldEnum, kMinerFieldCount> all{};
    for (int i = 0; i < kMinerFieldCount; ++i) all[static_cast<size_t>(i)] = static_cast<MinerFieldEnum>(i);
    return all;
}

constexpr std::array<MinerFieldEnum, kMinerFieldCount> kAll = makeAll();

}  // namespace

const std::array<MinerFieldEnum, kMinerFieldCount>& allMinerFields() { return kAll; }

QString getStringValue(MinerFieldEnum field) {
    return QString::fromUtf16(kLabels.at(static_cast<size_t>(field)));
}
