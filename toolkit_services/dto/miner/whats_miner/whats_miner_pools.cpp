/*
 * Reads the pools page into WhatsMinerPools: the url, user and pw inputs of pools 1 to 3, then the
 * form token and the coin type option. fromHtml builds one HtmlPageScanner and shares it across
 * every lookup, so its cached positions are gathered once; each underscore helper builds its own
 * scanner.
 */
#include "toolkit_services/dto/miner/whats_miner/whats_miner_pools.h"

#include <QRegularExpression>

#include "toolkit_services/dto/miner/whats_miner/html_page_scanner.h"

namespace {

// name="cbid\.pools\.default\.poolNFIELD"[^>]*value="([^"]*)"
std::optional<QString> poolInput(const HtmlPageScanner& page, int number, const char* field) {
    // Number 2 and field "url" give name="cbid.pools.default.pool2url" followed by a closing
    // quote.
    const QString marker = QStringLiteral("name=\"cbid.pools.default.pool") + QString::number(number) +
                           QLatin1String(field) + QStringLiteral("\"");
    // An empty tag starts the match at the marker itself, and with closed false no '>' is needed
    // after the value.
    return page.inputValue({{}, marker, HtmlPageScanner::Gap::any, HtmlPageScanner::Quotes::one, false});
}

std::optional<MinerPool> poolOf(const HtmlPageScanner& page, int number) {
    auto url = poolInput(page, number, "url");
    auto user = poolInput(page, number, "user");
    auto password = poolInput(page, number, "pw");
    // A pool lacking any one of its three inputs is absent.
    if (!url || !user || !password) return std::nullopt;
    return MinerPool{*url, *user, *password};
}

// <option[^>]*id="cbid\.pools\.default\.coin_type[^"]*"[^>]*value="([^"]*)"[^>]*>
QString coinTypeOf(const HtmlPageScanner& page) {
    // The "selected" attribute, not a value that reads "selected".
    static const QRegularExpression selected(QStringLiteral("\\sselected(?=[\\s=/>])"));
    std::optional<QString> first;
    // The marker has no closing quote, so ids with any ending after coin_type match, as [^"]*
    // allows.
    for (const auto& option : page.options(u"id=\"cbid.pools.default.coin_type")) {
        if (!first) first = option.value;
        // The first option with the selected attribute wins; failing that, the first option, and
        // with no options an empty string.
        if (selected.match(option.text).hasMatch()) return option.value;
    }
    return first.value_or(QString());
}

}  // namespace

std::optional<MinerPool> WhatsMinerPools::_parsePool(const QString& html, int number) {
    return poolOf(HtmlPageScanner(html), number);
}

QString WhatsMinerPools::_parseCoinType(const QString& html) { return coinTypeOf(HtmlPageScanner(html)); }

std::optional<WhatsMinerPools> WhatsMinerPools::fromHtml(const QString& html) {
    const HtmlPageScanner page(html);
    std::vector<MinerPool> pools;
    for (int number = 1; number <= 3; ++number) {
        auto pool = poolOf(page, number);
        // One missing pool makes the whole page absent, whatever the others hold.
        if (!pool) return std::nullopt;
        pools.push_back(std::move(*pool));
    }
    // <input[^>]*name="token"[^>]*value="([^"]*)"[^>]*>
    const auto token =
        page.inputValue({u"<input", u"name=\"token\"", HtmlPageScanner::Gap::any, HtmlPageScanner::Quotes::one, true});
    return WhatsMinerPools(std::move(pools), token.value_or(QString()), coinTypeOf(page));
}
