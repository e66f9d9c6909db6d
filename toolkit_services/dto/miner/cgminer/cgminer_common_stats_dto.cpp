/*
 * Turns the "STATS" list of a cgminer stats answer into one CgminerCommonStatsDto, choosing among
 * three layouts. fromJson sends a list whose first entry holds "MM ID0" to the Avalon reader and
 * anything else to fromAntminerJson. That function picks the product-family reader when entry 1
 * has "temp_pcb1" and the stock one otherwise. Each reader fills a Fields record and hands it to
 * the constructor, which normalises the hash rate and drops a zero power and an empty fan list.
 * copyNonNullsFrom merges two records field by field through that same constructor.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_common_stats_dto.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"

namespace {

using Json = CgminerCommonStatsDto::Json;
using R = CgminerJsonReader;

// Throws, naming the index, when the list is not an array or is too short, then hands the entry to
// R::object with a label for its error.
const Json& entry(const Json& list, size_t index) {
    if (!list.is_array() || index >= list.size()) {
        throw std::invalid_argument("\"STATS\" has no entry " + std::to_string(index));
    }
    return R::object(list[index], "\"STATS\" entry");
}

// The sum of "chain_consumption1".."3" of entry 1; absent or null count 0.
std::optional<int64_t> chainConsumption(const Json& e1) {
    // Absent or null keys count 0, so values 1200, absent and 1300 give 2500. A sum of 0 is later
    // dropped by the constructor, and an overflowing sum throws.
    int64_t sum = 0;
    for (const char* key : {"chain_consumption1", "chain_consumption2", "chain_consumption3"}) {
        const int64_t value = R::optionalInt(e1, key).value_or(0);
        if (__builtin_add_overflow(sum, value, &sum)) throw std::invalid_argument("chain consumption overflows");
    }
    return sum;
}

// "fan1".."fan6" of entry 1 that are present and not 0.
std::vector<FanDto> nonZeroFans(const Json& e1) {
    std::vector<FanDto> fans;
    // Order is kept and zeros are skipped: fan1 0 and fan2 5400, others absent, give one FanDto of
    // 5400.
    for (int i = 1; i <= 6; ++i) {
        const auto rpm = R::optionalInt(e1, "fan" + std::to_string(i));
        if (rpm && *rpm != 0) fans.emplace_back(*rpm);
    }
    return fans;
}

// Entry 0 "Type" without the parenthesised part that names the "Cgminer"
// version. The device text is matched literally.
std::optional<QString> cleanedType(const Json& e0) {
    // For example, Type "Antminer S9 (vnish 4.9)" with Cgminer "4.9" matches " (vnish 4.9)" and
    // leaves "Antminer S9". Without a Cgminer text the Type is returned unchanged.
    auto type = R::optionalString(e0, "Type");
    if (!type) return std::nullopt;
    const auto cgminer = R::optionalString(e0, "Cgminer");
    if (!cgminer) return type;
    const QRegularExpression pattern(QStringLiteral(" ?\\(.*") + QRegularExpression::escape(*cgminer) +
                                     QStringLiteral(".*\\)"));
    // An invalid pattern throws instead of leaving the type unchanged.
    if (!pattern.isValid()) throw std::invalid_argument("invalid type pattern");
    QString cleaned = *type;
    cleaned.remove(pattern);
    return cleaned;
}

void printDecodingError(const std::string& error) {
    // The stack trace is not available in C++; its place stays empty.
    const std::string line = "CgminerCommonStatsDto decoding error: \n" + error + "\n\n" + "" + "\n";
    // The line is flushed at once so it appears even if output is buffered.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

CgminerCommonStatsDto::CgminerCommonStatsDto(Fields raw) : _f(std::move(raw)) {
    // hrMeasureNormalize rescales the value and unit together. If either is missing, both are
    // cleared, so a unit without a rate is dropped. The stock reader sets such a unit when "GHS
    // av" is absent.
    if (_f.hashrateAvg && _f.hashrateUnits) {
        const auto [value, unit] = hrMeasureNormalize(*_f.hashrateUnits, *_f.hashrateAvg);
        _f.hashrateAvg = value;
        _f.hashrateUnits = unit;
    } else {
        _f.hashrateAvg.reset();
        _f.hashrateUnits.reset();
    }
    // A zero power counts as absent, so copyNonNullsFrom keeps an older non-zero value instead.
    if (_f.totalConsumption && *_f.totalConsumption == 0) _f.totalConsumption.reset();
    if (_f.fans && _f.fans->empty()) _f.fans.reset();
}

CgminerCommonStatsDto CgminerCommonStatsDto::fromJson(const Json& value) {
    if (!value.is_array() || value.empty()) return CgminerCommonStatsDto();
    // A first entry that is not an object holds no "MM ID0"; the guarded layouts then fail on it.
    const Json& first = value.front();
    if (first.is_object() && R::has(first, "MM ID0")) return fromAvalonJson(value);
    // Only the Antminer path is inside the try. The Avalon branch above returns first, so its
    // exceptions reach the caller; catch (...) also covers throws that are not std::exception.
    try {
        return fromAntminerJson(value);
    } catch (const std::exception& e) {
        printDecodingError(e.what());
    } catch (...) {
        printDecodingError("Unknown error");
    }
    return CgminerCommonStatsDto();
}

CgminerCommonStatsDto CgminerCommonStatsDto::fromAntminerJson(const Json& list) {
    // The size check guards entry(list, 1). A one-entry list reaches the stock reader, which also
    // needs entry 1 and throws there, so fromJson gives the empty record.
    if (list.is_array() && list.size() >= 2 && R::has(entry(list, 1), "temp_pcb1")) return fromQuorrelJson(list);
    return fromStockAntminerJson(list);
}

CgminerCommonStatsDto CgminerCommonStatsDto::fromStockAntminerJson(const Json& list) {
    const Json& e0 = entry(list, 0);
    Fields f;

    // The first present text wins, in this order: "Cgminer", "BMMiner" (prefixed "BM "),
    // "CompileTime", "CGMiner" (prefixed "CG "), "Miner". BMMiner "2.0" gives "BM 2.0"; with none
    // present the firmware stays absent.
    if (auto v = R::optionalString(e0, "Cgminer")) {
        f.firmware = *v;
    } else if (auto bm = R::optionalString(e0, "BMMiner")) {
        f.firmware = QStringLiteral("BM ") + *bm;
    } else if (auto compile = R::optionalString(e0, "CompileTime")) {
        f.firmware = *compile;
    } else if (auto cg = R::optionalString(e0, "CGMiner")) {
        f.firmware = QStringLiteral("CG ") + *cg;
    } else if (auto miner = R::optionalString(e0, "Miner")) {
        f.firmware = *miner;
    }

    if (list.size() >= 2) f.totalConsumption = chainConsumption(entry(list, 1));

    const Json& e1 = entry(list, 1);
    const auto chainAvg = R::optionalString(e1, "CHAIN AVG HASHRATE1");
    // "13.5 TH/s" hands its last word "TH/s" to hrMeasureTryParse. A text without "/s", or one
    // that parse rejects, falls to the default below.
    if (chainAvg && chainAvg->contains(QStringLiteral("/s"))) {
        f.hashrateUnits = hrMeasureTryParse(chainAvg->split(u' ').last());
    }
    if (!f.hashrateUnits) {
        const auto it = e0.find("Type");
        // A Type containing "ner Z", as in "Antminer Z9", selects sols; anything else, or no Type,
        // selects gHs.
        const bool zcash = it != e0.end() && it->is_string() &&
                           R::toQString(it->get_ref<const std::string&>()).contains(QStringLiteral("ner Z"));
        f.hashrateUnits = zcash ? HrMeasureEnum::sols : HrMeasureEnum::gHs;
    }

    f.type = cleanedType(e0);
    // The stock kind is set only when entry 1 has "GHS av"; otherwise detectedType stays absent.
    if (R::has(e1, "GHS av")) f.detectedType = MinerTypeEnum::stockAntminer;
    // A missing "Elapsed" throws, which fromJson turns into the empty record.
    f.elapsed = std::chrono::seconds(R::requireInt(e1, "Elapsed"));
    f.hashrateAvg = R::optionalDouble(e1, "GHS av");
    // Chip range comes from temp2_1..3 and PCB range from temp1..3; for example, 60, absent and 72
    // give min 60, max 72.
    f.chipTemp = _getTempRangeFromNumbers(
        {R::optionalInt(e1, "temp2_1"), R::optionalInt(e1, "temp2_2"), R::optionalInt(e1, "temp2_3")});
    f.pcbTemp =
        _getTempRangeFromNumbers({R::optionalInt(e1, "temp1"), R::optionalInt(e1, "temp2"), R::optionalInt(e1, "temp3")});
    f.fans = nonZeroFans(e1);
    return CgminerCommonStatsDto(std::move(f));
}

CgminerCommonStatsDto CgminerCommonStatsDto::fromQuorrelJson(const Json& list) {
    const Json& e0 = entry(list, 0);
    const Json& e1 = entry(list, 1);
    Fields f;
    f.totalConsumption = chainConsumption(e1);
    f.type = cleanedType(e0);
    // Here firmware comes from "CompileTime" alone and the unit is fixed at gHs, whatever the
    // device reports.
    f.firmware = R::optionalString(e0, "CompileTime");
    f.elapsed = std::chrono::seconds(R::requireInt(e1, "Elapsed"));
    f.hashrateAvg = R::optionalDouble(e1, "GHS av");
    f.hashrateUnits = HrMeasureEnum::gHs;
    f.detectedType = MinerTypeEnum::quorrel;
    // Temperatures are texts split at "-". "55-60-58" and "57" together give min 55, max 60.
    f.chipTemp = _getTempRangeFromStrings({R::optionalString(e1, "temp_chip1"), R::optionalString(e1, "temp_chip2"),
                                           R::optionalString(e1, "temp_chip3")},
                                          QStringLiteral("-"));
    f.pcbTemp = _getTempRangeFromStrings({R::optionalString(e1, "temp_pcb1"), R::optionalString(e1, "temp_pcb2"),
                                          R::optionalString(e1, "temp_pcb3")},
                                         QStringLiteral("-"));
    f.fans = nonZeroFans(e1);
    return CgminerCommonStatsDto(std::move(f));
}

CgminerCommonStatsDto CgminerCommonStatsDto::fromAvalonJson(const Json& list) {
    // Each "name[value]" word of "MM ID0" becomes a map entry. "Ver[abc_def] Fan1[3000]" gives Ver
    // to "abc_def" and Fan1 to "3000", and a repeated name keeps its last value.
    static const QRegularExpression word(QStringLiteral("(\\w*)(\\[([^\\]]*)\\])( ?)"));
    const Json& e0 = entry(list, 0);
    const QString mmId = R::requireString(e0, "MM ID0");

    QHash<QString, QString> values;
    auto it = word.globalMatch(mmId);
    while (it.hasNext()) {
        const auto match = it.next();
        values.insert(match.captured(1), match.captured(3));
    }

    Fields f;
    QString id;
    if (auto idIt = e0.find("ID"); idIt != e0.end() && !idIt->is_null()) {
        // A text ID is used as is and any other JSON is dumped, so the number 1 gives "Avalon 1".
        // A missing or null ID leaves "Avalon " with the trailing space.
        id = idIt->is_string() ? R::toQString(idIt->get_ref<const std::string&>()) : R::toQString(idIt->dump());
    }
    f.type = QStringLiteral("Avalon ") + id;
    if (values.contains(QStringLiteral("Ver"))) {
        QString version = values.value(QStringLiteral("Ver"));
        const qsizetype cut = version.indexOf(u'_');
        // Only the part before the first underscore is kept: "abc_def" gives "abc".
        if (cut >= 0) version.truncate(cut);
        f.firmware = version;
    }
    // Entry 1 and its "Elapsed" are required; unlike the Antminer layouts, a failure here throws
    // to fromJson's caller.
    f.elapsed = std::chrono::seconds(R::requireInt(entry(list, 1), "Elapsed"));
    if (values.contains(QStringLiteral("GHSavg"))) {
        f.hashrateAvg = R::parseDouble(values.value(QStringLiteral("GHSavg")));
    }
    f.hashrateUnits = HrMeasureEnum::gHs;
    std::optional<QString> mtMax;
    if (values.contains(QStringLiteral("MTmax"))) mtMax = values.value(QStringLiteral("MTmax"));
    // MTmax is split at spaces: "80 82 79" gives min 79, max 82; without MTmax there is no chip
    // range and no PCB range at all.
    f.chipTemp = _getTempRangeFromStrings({mtMax}, QStringLiteral(" "));
    std::vector<FanDto> fans;
    for (int i = 1; i <= 6; ++i) {
        const QString key = QStringLiteral("Fan%1").arg(i);
        if (!values.contains(key)) continue;
        // Non-integer fan texts are skipped, but zeros are kept, unlike nonZeroFans. A list left
        // empty is dropped by the constructor.
        if (auto rpm = R::parseInteger(values.value(key))) fans.emplace_back(*rpm);
    }
    f.fans = std::move(fans);
    f.detectedType = MinerTypeEnum::avalon;
    return CgminerCommonStatsDto(std::move(f));
}

std::optional<TempRangeDto> CgminerCommonStatsDto::_getTempRangeFromNumbers(
    const std::vector<std::optional<int64_t>>& values) {
    std::vector<int64_t> present;
    for (const auto& v : values) {
        if (v) present.push_back(*v);
    }
    if (present.empty()) return std::nullopt;
    // For example, 70, absent and 65 give min 65, max 70.
    const auto [lo, hi] = std::minmax_element(present.begin(), present.end());
    TempRangeDto range;
    range.max = *hi;
    range.min = *lo;
    return range;
}

std::optional<TempRangeDto> CgminerCommonStatsDto::_getTempRangeFromStrings(
    const std::vector<std::optional<QString>>& values, const QString& separator) {
    std::vector<std::optional<int64_t>> numbers;
    for (const auto& text : values) {
        if (!text) continue;
        for (const QString& piece : text->split(separator)) {
            // Pieces that are not integers are skipped, so "55--60" still gives 55 and 60; texts
            // with no integer yield no range.
            if (auto n = R::parseInteger(piece)) numbers.emplace_back(*n);
        }
    }
    return _getTempRangeFromNumbers(numbers);
}

CgminerCommonStatsDto CgminerCommonStatsDto::copyNonNullsFrom(const std::optional<CgminerCommonStatsDto>& newer) const {
    if (!newer) return *this;
    const Fields& n = newer->_f;
    Fields merged;
    // Each record holds the rate and unit both or neither, so the pair always comes from one
    // record. The constructor then normalises the merged result again.
    merged.type = n.type ? n.type : _f.type;
    merged.firmware = n.firmware ? n.firmware : _f.firmware;
    merged.elapsed = n.elapsed ? n.elapsed : _f.elapsed;
    merged.hashrateAvg = n.hashrateAvg ? n.hashrateAvg : _f.hashrateAvg;
    merged.hashrateUnits = n.hashrateUnits ? n.hashrateUnits : _f.hashrateUnits;
    merged.totalConsumption = n.totalConsumption ? n.totalConsumption : _f.totalConsumption;
    merged.chipTemp = n.chipTemp ? n.chipTemp : _f.chipTemp;
    merged.pcbTemp = n.pcbTemp ? n.pcbTemp : _f.pcbTemp;
    merged.fans = n.fans ? n.fans : _f.fans;
    merged.detectedType = n.detectedType ? n.detectedType : _f.detectedType;
    return CgminerCommonStatsDto(std::move(merged));
}

bool CgminerCommonStatsDto::isEmpty() const {
    // When a member is added to Fields, it must also be added here, in operator== and in
    // copyNonNullsFrom.
    return !_f.type && !_f.firmware && !_f.elapsed && !_f.hashrateAvg && !_f.hashrateUnits &&
           !_f.totalConsumption && !_f.chipTemp && !_f.pcbTemp && !_f.fans && !_f.detectedType;
}

bool CgminerCommonStatsDto::operator==(const CgminerCommonStatsDto& o) const {
    return _f.type == o._f.type && _f.firmware == o._f.firmware && _f.elapsed == o._f.elapsed &&
           _f.hashrateAvg == o._f.hashrateAvg && _f.hashrateUnits == o._f.hashrateUnits &&
           _f.totalConsumption == o._f.totalConsumption && _f.chipTemp == o._f.chipTemp &&
           _f.pcbTemp == o._f.pcbTemp && _f.fans == o._f.fans && _f.detectedType == o._f.detectedType;
}
