#include "toolkit_services/dto/miner/whats_miner/whats_miner_pools.h"

#include <QRegularExpression>

#include "toolkit_services/dto/miner/whats_miner/html_parsing_helper_mixin.h"

std::optional<MinerPool> WhatsMinerPools::_parsePool(const QString& html, int number) {
    auto input = [&](const char* field) {
        const QRegularExpression expression(QStringLiteral("name=\"cbid\\.pools\\.default\\.pool") +
                                            QString::number(number) + QLatin1String(field) +
                                            QStringLiteral("\"[^>]*value=\"([^\"]*)\""));
        return HtmlParsingHelperMixin::parseExpressionValue(expression, 1, html);
    };
    auto url = input("url");
    auto user = input("user");
    auto password = input("pw");
    if (!url || !user || !password) return std::nullopt;
    return MinerPool{*url, *user, *password};
}

QString WhatsMinerPools::_parseCoinType(const QString& html) {
    static const QRegularExpression option(
        QStringLiteral("<option[^>]*id=\"cbid\\.pools\\.default\\.coin_type[^\"]*\"[^>]*value=\"([^\"]*)\"[^>]*>"));
    // The "selected" attribute, not a value that reads "selected".
    static const QRegularExpression selected(QStringLiteral("\\sselected(?=[\\s=/>])"));
    std::optional<QString> first;
    for (auto it = option.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        if (!first) first = match.captured(1);
        if (selected.match(match.captured(0)).hasMatch()) return match.captured(1);
    }
    return first.value_or(QString());
}

std::optional<WhatsMinerPools> WhatsMinerPools::fromHtml(const QString& html) {
    static const QRegularExpression token(QStringLiteral("<input[^>]*name=\"token\"[^>]*value=\"([^\"]*)\"[^>]*>"));
    std::vector<MinerPool> pools;
    for (int number = 1; number <= 3; ++number) {
        auto pool = _parsePool(html, number);
        if (!pool) return std::nullopt;
        pools.push_back(std::move(*pool));
    }
    return WhatsMinerPools(std::move(pools),
                           *HtmlParsingHelperMixin::parseExpressionValue(token, 1, html, QString()),
                           _parseCoinType(html));
}
