// Time to read the device's pages when a hostile device pads them: many tag
// starts holding a marker, then text without '>'. The scanner on 1 MiB pages
// beside the backtracking expressions on small ones.
// Usage: bench_whatsminer_pages [pageKiB=1024] [expressionKiB=16]

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/hostile_whatsminer_pages.h"
#include "tests/support/whatsminer_page_expressions.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_pools.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats_overview.h"

namespace {

// Converts the elapsed nanoseconds to fractional milliseconds.
double ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The multiplication is done in qsizetype, so 1024 KiB gives 1,048,576 bytes without int
    // overflow at large sizes.
    const qsizetype pageBytes = (argc > 1 ? std::atoi(argv[1]) : 1024) * qsizetype(1024);
    const qsizetype expressionBytes = (argc > 2 ? std::atoi(argv[2]) : 16) * qsizetype(1024);

    // These three pages are appended after each hostile prefix below, so the real content comes
    // after the padding.
    const auto [status, overview, pools] = test_support::simulatedWhatsMinerPages();
    // Each entry is a tag start handed to hostilePagePrefix. Every entry gets its own padded pages
    // in both the scanner and expression runs.
    const std::vector<QString> starts = {
        QStringLiteral("<input id=\"cbid.table.4.mhsav\" "), QStringLiteral("<input id=\"cbid.table.4.mhsav\" value=\"1\" "),
        QStringLiteral("<input id=\"cbid.table.1.power\" "),
        QStringLiteral("<input id=\"cbid.table.1.temp\"  value="), QStringLiteral("<th cbi-section-table-cell "),
        QStringLiteral("<td"), QStringLiteral("name=\"cbid.pools.default.pool1url\" value="),
        QStringLiteral("<input name=\"token\" "), QStringLiteral("<option id=\"cbid.pools.default.coin_type "),
    };

    // Warm-up: the first large allocations of the process are slower.
    (void)WhatsMinerStats::fromHtml(test_support::hostilePagePrefix(starts.front(), pageBytes) + status);

    std::printf("scanner, %lld KiB pages (status, overview and pools page read in full, best of 5):\n",
                static_cast<long long>(pageBytes / 1024));
    for (const auto& start : starts) {
        // One prefix per start is built before the timer starts and shared by all three pages and
        // all five rounds, so building the padding is never timed.
        const QString prefix = test_support::hostilePagePrefix(start, pageBytes);
        const QString statusPage = prefix + status;
        const QString overviewPage = prefix + overview;
        const QString poolsPage = prefix + pools;
        // The best of a few runs: the machine may be busy with other work.
        double statsMs = 1e9, overviewMs = 1e9, poolsMs = 1e9;
        bool complete = true;
        // Each round parses the same three pages again, and each page keeps its own minimum time
        // across the rounds.
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            const auto stats = WhatsMinerStats::fromHtml(statusPage);
            statsMs = std::min(statsMs, ms(timer));
            timer.restart();
            const auto shown = WhatsMinerStatsOverview::fromHtml(overviewPage);
            overviewMs = std::min(overviewMs, ms(timer));
            timer.restart();
            const auto read = WhatsMinerPools::fromHtml(poolsPage);
            poolsMs = std::min(poolsMs, ms(timer));
            // This is overwritten every round, so only the last round's outcome is printed. It
            // checks one field of each result: the stats' power, the overview's model and the
            // pools result itself.
            complete = stats.power && shown.model && read;
        }
        // "(values lost)" is appended when any of the three checks failed.
        std::printf("  %-48s status %7.2f ms, overview %7.2f ms, pools %7.2f ms%s\n", start.toStdString().c_str(),
                    statsMs, overviewMs, poolsMs, complete ? "" : "  (values lost)");
    }

    // expressionBytes / 2048 is the smaller page in KiB, half of expressionBytes / 1024: 16 KiB
    // gives 8 and 16.
    std::printf("backtracking expressions, %lld and %lld KiB pages, each expression on the page of its shape:\n",
                static_cast<long long>(expressionBytes / 2048), static_cast<long long>(expressionBytes / 1024));
    for (const auto& e : test_support::pageExpressions()) {
        // Each expression runs on a page of half the size and on one of the full size.
        for (const qsizetype size : {expressionBytes / 2, expressionBytes}) {
            double worst = 0;
            for (const auto& start : starts) {
                // The padding is followed by all three pages joined, so every expression has the
                // content it looks for somewhere after the padding.
                const QString text = test_support::hostilePagePrefix(start, size) + status + overview + pools;
                QElapsedTimer timer;
                timer.start();
                (void)test_support::firstMatch(e.expression, e.group, text);
                // Each start is run once, and the figure is the worst over all starts rather than
                // a best-of-rounds, so one slow start sets the line.
                worst = std::max(worst, ms(timer));
            }
            // The size printed in KiB is size / 1024 of the page just measured.
            std::printf("  %-10s %5lld KiB: worst %10.2f ms\n", e.name, static_cast<long long>(size / 1024), worst);
        }
    }
    return 0;
}
