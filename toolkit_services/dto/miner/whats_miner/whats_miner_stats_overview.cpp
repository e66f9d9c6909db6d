#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats_overview.h"

#include <QRegularExpression>

#include "toolkit_services/dto/miner/whats_miner/html_parsing_helper_mixin.h"

WhatsMinerStatsOverview WhatsMinerStatsOverview::fromHtml(const QString& html) {
    static const QRegularExpression model(
        QString::fromUtf8("<td[^>]*>(Model[^<]*|\u4E3B\u673A\u578B\u53F7)</td>[^<]*<td>([^<]*)</td>"));
    static const QRegularExpression firmware(
        QString::fromUtf8("<td[^>]*>(Firmware[^<]*|\u56FA\u4EF6\u7248\u672C)</td>[^<]*<td>([^<]*)</td>"));
    WhatsMinerStatsOverview overview;
    overview.model = HtmlParsingHelperMixin::parseExpressionValue(model, 2, html);
    overview.firmware = HtmlParsingHelperMixin::parseExpressionValue(firmware, 2, html);
    return overview;
}
