/*
 * Checks that HtmlPageScanner gives the same result as the regular expressions from
 * pageExpressions: for each one, the scanner's value must equal the expression's first match on
 * the same page. Pages are built at random, first from the pieces each expression reacts to and
 * then from all pieces mixed. A fixed list of pages with tricky tag edges is checked as well.
 * Coin-type matches are compared the same way through their own helpers.
 */
#include <gtest/gtest.h>

#include <QString>

#include <random>

#include "tests/support/whatsminer_page_expressions.h"
#include "toolkit_services/dto/miner/whats_miner/html_page_scanner.h"

namespace {

using test_support::pageExpressions;

// Quotes a present value and prints none for nullopt, so a failure message tells an empty match
// apart from no match.
std::string shown(const std::optional<QString>& value) {
    return value ? "\"" + value->toStdString() + "\"" : std::string("none");
}

// Pages made of pieces that expressions react to, in every order.
QString randomPage(std::mt19937& random, const QStringList& pieces, int maxPieces) {
    // A length of 0 is allowed, so empty pages are tested too.
    std::uniform_int_distribution<int> length(0, maxPieces);
    // pieces must not be empty, or the upper bound of the distribution drops below zero.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pieces.size()) - 1);
    QString page;
    for (int i = length(random); i > 0; --i) page += pieces[pick(random)];
    return page;
}

}  // namespace

TEST(WhatsMinerPageScanner, AgreesWithTheExpressionsOnEveryPage) {
    // A fixed seed makes any failing page reproducible.
    std::mt19937 random(20240611);
    const auto check = [](const QString& page, const test_support::PageExpression& e) {
        const auto expected = test_support::firstMatch(e.expression, e.group, page);
        const auto scanned = e.scan(HtmlPageScanner(page));
        EXPECT_EQ(scanned, expected) << e.name << " on page: " << page.toStdString() << "\nscanner " << shown(scanned)
                                     << ", expression " << shown(expected);
        // Returning false lets the loops stop at the first mismatch instead of flooding the output
        // with failures.
        return scanned == expected;
    };
    for (const auto& e : pageExpressions()) {
        SCOPED_TRACE(e.name);
        for (int round = 0; round < 8000; ++round) {
            // One round in four allows up to 30 pieces and the rest up to 12, mixing long pages
            // with many short ones.
            if (!check(randomPage(random, e.pieces, round % 4 == 0 ? 30 : 12), e)) return;
        }
    }
    for (int round = 0; round < 8000; ++round) {
        // The coin-type lookup is compared as a whole list of matches rather than a single first
        // match.
        const QString page = randomPage(random, test_support::coinTypePieces(), round % 4 == 0 ? 30 : 12);
        ASSERT_EQ(test_support::scannedCoinTypeMatches(HtmlPageScanner(page)), test_support::coinTypeMatches(page))
            << "coin type on page: " << page.toStdString();
    }
    // Pieces of every expression mixed.
    for (int round = 0; round < 4000; ++round) {
        // Mixed pieces test whether one expression's text can disturb another's scan.
        const QString page = randomPage(random, test_support::pagePieces(), 30);
        for (const auto& e : pageExpressions()) {
            if (!check(page, e)) return;
        }
        ASSERT_EQ(test_support::scannedCoinTypeMatches(HtmlPageScanner(page)), test_support::coinTypeMatches(page))
            << "coin type on page: " << page.toStdString();
    }
}

TEST(WhatsMinerPageScanner, AgreesOnTheEdgesOfTags) {
    // Hand-written pages at the edges of tags: repeated or unclosed attributes, a tag opened
    // inside a tag, empty or stray quotes, an unquoted start, doubled spaces, a non-ASCII sequence
    // between attributes, repeated ids, a header cell without class, and a '>' inside an id.
    const std::vector<const char*> pages = {
        R"(<input id="cbid.table.4.mhsav" value="1" value="2">)",
        R"(<input id="cbid.table.4.mhsav" value="1" value="2)",
        R"(<input id="cbid.table.4.mhsav"><input id="cbid.table.4.mhsav" value="3">)",
        R"(<input<input id="cbid.table.4.mhsav" value="a>b">)",
        R"(<input id="cbid.table.1.power" value=""">)",
        R"(<input id="cbid.table.1.power" value="""")",
        R"(<input id="cbid.table.1.power" value=3,250">)",
        R"(<input id="cbid.table.1.temp" value="65"><input id="cbid.table.1.temp"  value="66">)",
        "<input id=\"cbid.table.1.temp\"\xF0\x9F\x98\x80value=\"67\">",
        R"(<th class="cbi-section-table-cell">MHSav</th><th cbi-section-table-cell>GHSav</th>)",
        R"(<td>Model</td> <td>M30S</td><td>Firmware</td><td>x</td>)",
        R"(name="cbid.pools.default.pool1url" value="a" value="b)",
        R"(<option id="cbid.pools.default.coin_type_1" value="BTC"><option id="cbid.pools.default.coin_type_2" selected value="BCH">)",
        R"(<option id="cbid.pools.default.coin_type>" value="X">)",
    };
    for (const char* text : pages) {
        SCOPED_TRACE(text);
        const QString page = QString::fromUtf8(text);
        const HtmlPageScanner scanner(page);
        for (const auto& e : pageExpressions()) {
            EXPECT_EQ(e.scan(scanner), test_support::firstMatch(e.expression, e.group, page)) << e.name;
        }
        EXPECT_EQ(test_support::scannedCoinTypeMatches(scanner), test_support::coinTypeMatches(page));
    }
}
