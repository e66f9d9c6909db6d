#pragma once

#include <QString>

#include <optional>

// The firmware family of a miner.
enum class MinerTypeEnum { unknown, quorrel, stockAntminer, avalon, whatsMiner };

// The JSON text: the value's name ("stockAntminer").
QString minerTypeJsonName(MinerTypeEnum type);
std::optional<MinerTypeEnum> minerTypeFromJson(const QString& text);
// The display text ("Antminer").
QString getStringValue(MinerTypeEnum type);
// The text form ("MinerTypeEnum.stockAntminer").
QString minerTypeToString(MinerTypeEnum type);
