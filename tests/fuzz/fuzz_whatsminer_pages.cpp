// The WhatsMiner web pages: status, overview and pools page records. Small
// pages are also read with the backtracking page expressions, which the
// scanner must agree with exactly.

#include "tests/fuzz/fuzz_support.h"
#include "tests/support/whatsminer_page_expressions.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_pools.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats_overview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString page = fuzz_support::textOf(data, size);
    (void)WhatsMinerStats::fromHtml(page);
    (void)WhatsMinerStatsOverview::fromHtml(page);
    (void)WhatsMinerPools::fromHtml(page);

    // The expressions backtrack: only on pages small enough for them.
    if (size > 2048) return 0;
    const HtmlPageScanner scanner(page);
    for (const auto& e : test_support::pageExpressions()) {
        if (e.scan(scanner) != test_support::firstMatch(e.expression, e.group, page)) {
            std::fprintf(stderr, "%s\n", e.name);
            fuzz_support::finding("the scanner and the page expression disagree");
        }
    }
    if (test_support::scannedCoinTypeMatches(scanner) != test_support::coinTypeMatches(page)) {
        fuzz_support::finding("the scanner and the coin-type expression disagree");
    }
    return 0;
}
