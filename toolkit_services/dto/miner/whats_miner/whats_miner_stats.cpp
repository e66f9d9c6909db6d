#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit_services/dto/miner/whats_miner/html_parsing_helper_mixin.h"

namespace {

using P = HtmlParsingHelperMixin;

const QRegularExpression& unitHeader() {
    static const QRegularExpression re(QStringLiteral("<th[^>]*(cbi-section-table-cell)[^>]*>([^<]*Sav)</th>"));
    return re;
}

const QRegularExpression& hashrateInput() {
    static const QRegularExpression re(
        QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.4\\.mhsav\")[^>]*value=\"([^\"]*)\"[^>]*>"));
    return re;
}

const QRegularExpression& powerInput() {
    static const QRegularExpression re(
        QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.1\\.power\")[^>]*value=\"*([^\"]*)\"[^>]*>"));
    return re;
}

const QRegularExpression& fanInInput() {
    static const QRegularExpression re(
        QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.1\\.fanspeedin\")[^>]*value=\"([^\"]*)\"[^>]*>"));
    return re;
}

const QRegularExpression& fanOutInput() {
    static const QRegularExpression re(
        QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.1\\.fanspeedout\")[^>]*value=\"([^\"]*)\"[^>]*>"));
    return re;
}

// Exactly one character between the id attribute and "value".
const QRegularExpression& temp1Input() {
    static const QRegularExpression re(
        QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.1\\.temp\")[^>]value=\"*([^\"]*)\"[^>]*>"));
    return re;
}

const QRegularExpression& temp2Input() {
    static const QRegularExpression re(
        QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.2\\.temp\")[^>]value=\"*([^\"]*)\"[^>]*>"));
    return re;
}

const QRegularExpression& elapsedInput() {
    static const QRegularExpression re(
        QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.1\\.elapsed\")[^>]*value=\"*([^\"]*)\"[^>]*>"));
    return re;
}

QString withoutSeparators(QString text) {
    static const QRegularExpression separators(QStringLiteral("[,.]"));
    return text.remove(separators);
}

// A number truncated toward zero; absent when it does not fit.
std::optional<int64_t> truncated(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    const double t = std::trunc(*value);
    if (t < -9.2e18 || t > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace

std::optional<HrMeasureEnum> WhatsMinerStats::_parseHashrateUnits(const QString& html) {
    const QString header = P::parseExpressionValue(unitHeader(), 2, html, QString())->toLower();
    // From the last unit to the first, so that "mhs" wins over "hs".
    static const std::pair<const char*, HrMeasureEnum> candidates[] = {
        {"ysols", HrMeasureEnum::ySols}, {"zsols", HrMeasureEnum::zSols}, {"esols", HrMeasureEnum::eSols},
        {"psols", HrMeasureEnum::pSols}, {"tsols", HrMeasureEnum::tSols}, {"gsols", HrMeasureEnum::gSols},
        {"msols", HrMeasureEnum::mSols}, {"ksols", HrMeasureEnum::kSols}, {"sols", HrMeasureEnum::sols},
        {"yhs", HrMeasureEnum::yHs},     {"zhs", HrMeasureEnum::zHs},     {"ehs", HrMeasureEnum::eHs},
        {"phs", HrMeasureEnum::pHs},     {"ths", HrMeasureEnum::tHs},     {"ghs", HrMeasureEnum::gHs},
        {"mhs", HrMeasureEnum::mHs},     {"khs", HrMeasureEnum::kHs},     {"hs", HrMeasureEnum::hs},
    };
    for (const auto& [identifier, unit] : candidates) {
        if (header.contains(QLatin1String(identifier))) return unit;
    }
    return std::nullopt;
}

std::optional<std::vector<FanDto>> WhatsMinerStats::_parseFanSpeed(const QString& html) {
    std::vector<FanDto> fans;
    for (const auto* expression : {&fanInInput(), &fanOutInput()}) {
        const QString text = *P::parseExpressionValue(*expression, 2, html, QString());
        if (const auto rpm = P::parseInteger(withoutSeparators(text))) fans.emplace_back(*rpm);
    }
    if (fans.empty()) return std::nullopt;
    return fans;
}

std::optional<TempRangeDto> WhatsMinerStats::_parseChipTempRange(const QString& html) {
    std::vector<int64_t> values;
    for (const auto* expression : {&temp1Input(), &temp2Input(), &temp2Input()}) {
        const QString text = *P::parseExpressionValue(*expression, 2, html, QString());
        if (const auto value = truncated(P::parseNumber(text))) values.push_back(*value);
    }
    if (values.size() < 2) return std::nullopt;
    std::sort(values.begin(), values.end());
    TempRangeDto range;
    range.min = values.front();
    range.max = values.back();
    return range;
}

std::optional<std::chrono::seconds> WhatsMinerStats::parseUptimeText(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(' '));
    auto part = [&pieces](QChar marker) -> int64_t {
        for (const QString& piece : pieces) {
            if (!piece.contains(marker)) continue;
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
    const auto text = P::parseExpressionValue(elapsedInput(), 2, html);
    if (!text) return std::nullopt;
    return parseUptimeText(*text);
}

WhatsMinerStats WhatsMinerStats::fromHtml(const QString& html) {
    WhatsMinerStats stats;
    const auto units = _parseHashrateUnits(html);
    const auto hashrate = P::parseNumber(*P::parseExpressionValue(hashrateInput(), 2, html, QString()));
    if (hashrate && units) {
        const auto [value, unit] = hrMeasureNormalize(*units, *hashrate);
        stats.hashrate = value;
        stats.hashrateUnits = unit;
    } else {
        stats.hashrate = hashrate;
        stats.hashrateUnits = units;
    }
    stats.power = P::parseInteger(withoutSeparators(*P::parseExpressionValue(powerInput(), 2, html, QString())));
    stats.fans = _parseFanSpeed(html);
    stats.chipTemp = _parseChipTempRange(html);
    stats.uptime = _parseUptime(html);
    return stats;
}
