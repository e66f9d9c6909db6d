#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats_overview.h"

#include "toolkit_services/dto/miner/whats_miner/html_page_scanner.h"

// <td[^>]*>(Model[^<]*|LABEL)</td>[^<]*<td>([^<]*)</td> and the same for the
// firmware, with the Chinese labels.
WhatsMinerStatsOverview WhatsMinerStatsOverview::fromHtml(const QString& html) {
    const HtmlPageScanner page(html);
    WhatsMinerStatsOverview overview;
    overview.model = page.labelledCell(u"Model", u"\u4E3B\u673A\u578B\u53F7");
    overview.firmware = page.labelledCell(u"Firmware", u"\u56FA\u4EF6\u7248\u672C");
    return overview;
}
