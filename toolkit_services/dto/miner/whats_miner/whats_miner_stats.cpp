/*
 * Reads the status page into WhatsMinerStats. fromHtml builds one scanner and runs every reader on
 * it: the unit from the column header, then the average hash rate, power, the two fan inputs,
 * three temperature lookups and the elapsed time. When both the hash rate and its unit read, the
 * pair goes through hrMeasureNormalize; otherwise each is stored as read. Each underscore helper
 * runs one reader on a scanner of its own.
 */
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit_services/dto/miner/whats_miner/html_page_scanner.h"
#include "toolkit_services/dto/miner/whats_miner/html_parsing_helper_mixin.h"

namespace {

using P = HtmlParsingHelperMixin;
using Scanner = HtmlPageScanner;

// <input[^>]*(id="MARKER")[^>]*value="([^"]*)"[^>]*>
Scanner::InputPattern quotedInput(QStringView marker) {
    return {u"<input", marker, Scanner::Gap::any, Scanner::Quotes::one, true};
}

// <input[^>]*(id="MARKER")[^>]*value="*([^"]*)"[^>]*>
Scanner::InputPattern looseInput(QStringView marker) {
    return {u"<input", marker, Scanner::Gap::any, Scanner::Quotes::any, true};
}

// <input[^>]*(id="MARKER")[^>]value="*([^"]*)"[^>]*>: exactly one character
// between the id attribute and "value".
Scanner::InputPattern temperatureInput(QStringView marker) {
    // Any number of quotes may come before the value, and only the gap is limited to one
    // character.
    return {u"<input", marker, Scanner::Gap::oneCharacter, Scanner::Quotes::any, true};
}

constexpr QStringView kHashrate = u"id=\"cbid.table.4.mhsav\"";
constexpr QStringView kPower = u"id=\"cbid.table.1.power\"";
constexpr QStringView kFanIn = u"id=\"cbid.table.1.fanspeedin\"";
constexpr QStringView kFanOut = u"id=\"cbid.table.1.fanspeedout\"";
constexpr QStringView kTemp1 = u"id=\"cbid.table.1.temp\"";
constexpr QStringView kTemp2 = u"id=\"cbid.table.2.temp\"";
constexpr QStringView kElapsed = u"id=\"cbid.table.1.elapsed\"";

QString withoutSeparators(QString text) {
    // Both separators are dropped: "4,320" becomes 4320, but "1.5" becomes 15; only the fan and
    // power readings pass through here.
    static const QRegularExpression separators(QStringLiteral("[,.]"));
    return text.remove(separators);
}

// A number truncated toward zero; absent when it does not fit.
std::optional<int64_t> truncated(std::optional<double> value) {
    // NaN and the infinities give absent.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    const double t = std::trunc(*value);
    // The bounds keep the value inside the int64_t range so the cast is defined; 45.9 gives 45 and
    // -3.7 gives -3.
    if (t < -9.2e18 || t > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace

std::optional<HrMeasureEnum> WhatsMinerStats::_parseHashrateUnits(const QString& html) {
    return unitsOf(HtmlPageScanner(html));
}

// The header text of <th[^>]*(cbi-section-table-cell)[^>]*>([^<]*Sav)</th>.
std::optional<HrMeasureEnum> WhatsMinerStats::unitsOf(const HtmlPageScanner& page) {
    // A missing header gives "", which contains no unit; "MHSav" lowers to "mhsav", which contains
    // both "mhs" and "hs".
    const QString header =
        page.cellText(u"<th", u"cbi-section-table-cell", u"Sav", u"</th>").value_or(QString()).toLower();
    // From the last unit to the first, so that "mhs" wins over "hs".
    static const std::pair<const char*, HrMeasureEnum> candidates[] = {
        {"ysols", HrMeasureEnum::ySols}, {"zsols", HrMeasureEnum::zSols}, {"esols", HrMeasureEnum::eSols},
        {"psols", HrMeasureEnum::pSols}, {"tsols", HrMeasureEnum::tSols}, {"gsols", HrMeasureEnum::gSols},
        {"msols", HrMeasureEnum::mSols}, {"ksols", HrMeasureEnum::kSols}, {"sols", HrMeasureEnum::sols},
        {"yhs", HrMeasureEnum::yHs},     {"zhs", HrMeasureEnum::zHs},     {"ehs", HrMeasureEnum::eHs},
        {"phs", HrMeasureEnum::pHs},     {"ths", HrMeasureEnum::tHs},     {"ghs", HrMeasureEnum::gHs},
        {"mhs", HrMeasureEnum::mHs},     {"khs", HrMeasureEnum::kHs},     {"hs", HrMeasureEnum::hs},
    };
    // The first candidate found anywhere in the header wins.
    for (const auto& [identifier, unit] : candidates) {
        if (header.contains(QLatin1String(identifier))) return unit;
    }
    return std::nullopt;
}

std::optional<std::vector<FanDto>> WhatsMinerStats::_parseFanSpeed(const QString& html) {
    return fansOf(HtmlPageScanner(html));
}

std::optional<std::vector<FanDto>> WhatsMinerStats::fansOf(const HtmlPageScanner& page) {
    std::vector<FanDto> fans;
    for (const QStringView marker : {kFanIn, kFanOut}) {
        const QString text = page.inputValue(quotedInput(marker)).value_or(QString());
        // A fan whose input is missing or does not read is left out, so the list may hold one fan.
        if (const auto rpm = P::parseInteger(withoutSeparators(text))) fans.emplace_back(*rpm);
    }
    if (fans.empty()) return std::nullopt;
    return fans;
}

std::optional<TempRangeDto> WhatsMinerStats::_parseChipTempRange(const QString& html) {
    return chipTempOf(HtmlPageScanner(html));
}

std::optional<TempRangeDto> WhatsMinerStats::chipTempOf(const HtmlPageScanner& page) {
    std::vector<int64_t> values;
    // Table 1 once, table 2 twice.
    for (const QStringView marker : {kTemp1, kTemp2, kTemp2}) {
        const QString text = page.inputValue(temperatureInput(marker)).value_or(QString());
        if (const auto value = truncated(P::parseNumber(text))) values.push_back(*value);
    }
    // Table 2 counts twice, so it can give the range on its own, with min equal to max. Readings
    // 62.4, 70 and 70 give min 62 and max 70.
    if (values.size() < 2) return std::nullopt;
    std::sort(values.begin(), values.end());
    TempRangeDto range;
    range.min = values.front();
    range.max = values.back();
    return range;
}

std::optional<std::chrono::seconds> WhatsMinerStats::parseUptimeText(const QString& text) {
    // The text is split on single spaces, and for each unit letter the first piece containing it
    // is read with that letter removed: "2d 3h 4m 5s" gives 172800 + 10800 + 240 + 5 = 183845
    // seconds. Empty text gives zero seconds, not absent.
    const QStringList pieces = text.split(QLatin1Char(' '));
    auto part = [&pieces](QChar marker) -> int64_t {
        for (const QString& piece : pieces) {
            if (!piece.contains(marker)) continue;
            // A piece that still does not read once its letter is removed, such as "12x" for 'x',
            // counts 0.
            return HtmlParsingHelperMixin::parseInteger(QString(piece).remove(marker)).value_or(0);
        }
        return 0;
    };
    const std::pair<QChar, int64_t> units[] = {
        {QLatin1Char('d'), 86400}, {QLatin1Char('h'), 3600}, {QLatin1Char('m'), 60}, {QLatin1Char('s'), 1}};
    int64_t total = 0;
    for (const auto& [marker, factor] : units) {
        int64_t scaled = 0;
        // Absurd device values give no uptime rather than an overflow.
        if (__builtin_mul_overflow(part(marker), factor, &scaled) || __builtin_add_overflow(total, scaled, &total)) {
            return std::nullopt;
        }
    }
    return std::chrono::seconds(total);
}

std::optional<std::chrono::seconds> WhatsMinerStats::_parseUptime(const QString& html) {
    return uptimeOf(HtmlPageScanner(html));
}

std::optional<std::chrono::seconds> WhatsMinerStats::uptimeOf(const HtmlPageScanner& page) {
    const auto text = page.inputValue(looseInput(kElapsed));
    // Only a missing elapsed input gives absent; an empty value reads as zero seconds.
    if (!text) return std::nullopt;
    return parseUptimeText(*text);
}

WhatsMinerStats WhatsMinerStats::fromHtml(const QString& html) {
    const HtmlPageScanner page(html);
    WhatsMinerStats stats;
    const auto units = unitsOf(page);
    // The hash rate input uses one quote, so a doubled quote before the value is not read.
    const auto hashrate = P::parseNumber(page.inputValue(quotedInput(kHashrate)).value_or(QString()));
    if (hashrate && units) {
        // The normalized value and unit are stored together, so the two always agree.
        const auto [value, unit] = hrMeasureNormalize(*units, *hashrate);
        stats.hashrate = value;
        stats.hashrateUnits = unit;
    } else {
        stats.hashrate = hashrate;
        stats.hashrateUnits = units;
    }
    // Power allows extra quotes before the value and drops separators before reading it as an
    // integer.
    stats.power = P::parseInteger(withoutSeparators(page.inputValue(looseInput(kPower)).value_or(QString())));
    stats.fans = fansOf(page);
    stats.chipTemp = chipTempOf(page);
    stats.uptime = uptimeOf(page);
    return stats;
}
