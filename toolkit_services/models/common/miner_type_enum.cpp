/*
 * Maps each miner type to a JSON name and a display name through one table, so conversions in both
 * directions share the same spellings.
 */
#include "toolkit_services/models/common/miner_type_enum.h"

#include <array>

namespace {

struct TypeInfo {
    MinerTypeEnum type;
    const char* json;
    const char* display;
};

constexpr std::array<TypeInfo, 5> kTypes{{
    {MinerTypeEnum::unknown, "unknown", "unknown"},
    {MinerTypeEnum::quorrel, "quorrel", "Quorrel"},
    {MinerTypeEnum::stockAntminer, "stockAntminer", "Antminer"},
    {MinerTypeEnum::avalon, "avalon", "Avalon"},
    {MinerTypeEnum::whatsMiner, "whatsMiner", "Whats Miner"},
}};

const TypeInfo& info(MinerTypeEnum type) {
    for (const auto& t : kTypes) {
        if (t.type == type) return t;
    }
    // A value not in the table falls back to the first entry, unknown.
    return kTypes.front();
}

}  // namespace

QString minerTypeJsonName(MinerTypeEnum type) { return QString::fromLatin1(info(type).json); }

std::optional<MinerTypeEnum> minerTypeFromJson(const QString& text) {
    for (const auto& t : kTypes) {
        // Matching is exact and case-sensitive: "whatsMiner" parses, "WhatsMiner" gives none.
        if (text == QLatin1String(t.json)) return t.type;
    }
    return std::nullopt;
}

QString getStringValue(MinerTypeEnum type) { return QString::fromLatin1(info(type).display); }

QString minerTypeToString(MinerTypeEnum type) {
    // whatsMiner gives "MinerTypeEnum.whatsMiner".
    return QStringLiteral("MinerTypeEnum.") + minerTypeJsonName(type);
}
