/*
 * Pairs each value lookup of the device pages with a regular expression, the capture that holds
 * the value, and the same lookup done by HtmlPageScanner, so a test can run both on one page and
 * compare the results. firstMatch gives the expression's side and the scan pointer gives the
 * scanner's side; nullopt from either means no match. The piece lists feed random page building:
 * joined pieces make pages that come close to matching. Coin-type options can match many times on
 * one page, so they get their own pair of functions that return every match.
 */
#pragma once

// The device pages' values as the regular expressions of the page format
// give them, by QRegularExpression: the reference that the linear page
// scanner must agree with. Only for small pages: these backtrack.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "toolkit_services/dto/miner/whats_miner/html_page_scanner.h"

namespace test_support {

struct PageExpression {
    const char* name;
    QRegularExpression expression;
    // The capture that holds the value: 2 where the expression's first group only marks an
    // attribute or class, 1 otherwise.
    int group;
    // The same lookup through the scanner.
    std::optional<QString> (*scan)(const HtmlPageScanner& page);
    // Pieces that the expression reacts to, for building pages at random.
    QStringList pieces;
};

// A value that is present but empty comes back as an empty string, not nullopt, so it stays
// distinct from no match.
inline std::optional<QString> firstMatch(const QRegularExpression& expression, int group, const QString& page) {
    const auto match = expression.match(page);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(group);
}

inline const std::vector<PageExpression>& pageExpressions() {
    using S = HtmlPageScanner;
    // Built once on first call and shared after that. Each scan lambda gives the scanner the same
    // literal parts as its expression. Example for unit: on <th cbi-section-table-cell>MHSav</th>
    // group 2 is MHSav.
    static const std::vector<PageExpression> all = {
        {"unit", QRegularExpression(QStringLiteral("<th[^>]*(cbi-section-table-cell)[^>]*>([^<]*Sav)</th>")), 2,
         [](const S& p) { return p.cellText(u"<th", u"cbi-section-table-cell", u"Sav", u"</th>"); },
         {"<th", "<th ", "cbi-section-table-cell", ">", "<", "x", "Sav", "MHSav", "</th>", "</th", "\"",
          "<th cbi-section-table-cell>", "MHSav</th>"}},
        {"hashrate",
         QRegularExpression(QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.4\\.mhsav\")[^>]*value=\"([^\"]*)\"[^>]*>")),
         2,
         [](const S& p) {
             // Quotes::one mirrors value=" with exactly one quote before the value, and Gap::any
             // mirrors the [^>]* between the id and value.
             return p.inputValue({u"<input", u"id=\"cbid.table.4.mhsav\"", S::Gap::any, S::Quotes::one, true});
         },
         {"<input", "<input ", "id=\"cbid.table.4.mhsav\"", "value=\"", "value=", "\"", ">", " ", "x", "<"}},
        {"power",
         QRegularExpression(QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.1\\.power\")[^>]*value=\"*([^\"]*)\"[^>]*>")),
         2,
         [](const S& p) {
             // Quotes::any mirrors value="*: on <input id="cbid.table.1.power" value=""3,2"> both
             // quotes are skipped and the value is 3,2. With no quote at all, value=3,2" also
             // gives 3,2.
             return p.inputValue({u"<input", u"id=\"cbid.table.1.power\"", S::Gap::any, S::Quotes::any, true});
         },
         {"<input", "id=\"cbid.table.1.power\"", "value=", "value=\"", "\"", "\"\"", ">", " ", "3,2"}},
        {"temp",
         QRegularExpression(QStringLiteral("<input[^>]*(id=\"cbid\\.table\\.1\\.temp\")[^>]value=\"*([^\"]*)\"[^>]*>")),
         2,
         [](const S& p) {
             // Gap::oneCharacter mirrors the single [^>] before value. The pieces <input
             // id="cbid.table.1.temp" and  value="6"> joined with one space give 6, while two
             // spaces between the id and value give no match.
             return p.inputValue({u"<input", u"id=\"cbid.table.1.temp\"", S::Gap::oneCharacter, S::Quotes::any, true});
         },
         {"<input", "id=\"cbid.table.1.temp\"", "value=", "value=\"", "\"", ">", " ", "6", "\xF0\x9F\x98\x80",
          "<input id=\"cbid.table.1.temp\"", " value=\"6\">"}},
        {"model",
         QRegularExpression(QString::fromUtf8("<td[^>]*>(Model[^<]*|\u4E3B\u673A\u578B\u53F7)</td>[^<]*<td>([^<]*)</td>")), 2,
         [](const S& p) { return p.labelledCell(u"Model", u"\u4E3B\u673A\u578B\u53F7"); },
         {"<td", "<td>", "</td>", ">", "<", "Model", "\u4E3B\u673A\u578B\u53F7", " ", "x", "<td>Model", "</td><td>",
          "x</td>"}},
        {"pool", QRegularExpression(QStringLiteral("name=\"cbid\\.pools\\.default\\.pool1url\"[^>]*value=\"([^\"]*)\"")), 1,
         [](const S& p) {
             // The pool expression has neither an <input opening nor a closing >, so this lookup
             // passes an empty opening and false where the others pass true.
             return p.inputValue({{}, u"name=\"cbid.pools.default.pool1url\"", S::Gap::any, S::Quotes::one, false});
         },
         {"name=\"cbid.pools.default.pool1url\"", "value=\"", "\"", ">", " ", "x"}},
        {"token", QRegularExpression(QStringLiteral("<input[^>]*name=\"token\"[^>]*value=\"([^\"]*)\"[^>]*>")), 1,
         [](const S& p) { return p.inputValue({u"<input", u"name=\"token\"", S::Gap::any, S::Quotes::one, true}); },
         {"<input", "name=\"token\"", "value=\"", "\"", ">", " ", "t"}},
    };
    return all;
}

// Every match of the coin-type option expression: the whole match and the value.
inline std::vector<std::pair<QString, QString>> coinTypeMatches(const QString& page) {
    // The id may run on past coin_type up to the next quote, so an id ending in _1 matches too.
    static const QRegularExpression option(QStringLiteral(
        "<option[^>]*id=\"cbid\\.pools\\.default\\.coin_type[^\"]*\"[^>]*value=\"([^\"]*)\"[^>]*>"));
    std::vector<std::pair<QString, QString>> out;
    // globalMatch yields non-overlapping matches, left to right.
    for (auto it = option.globalMatch(page); it.hasNext();) {
        const auto match = it.next();
        out.emplace_back(match.captured(0), match.captured(1));
    }
    return out;
}

// Uses the same id prefix as the expression. Each option gives its text and value, so this list
// can be compared pair by pair with coinTypeMatches.
inline std::vector<std::pair<QString, QString>> scannedCoinTypeMatches(const HtmlPageScanner& page) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& option : page.options(u"id=\"cbid.pools.default.coin_type")) {
        out.emplace_back(option.text, option.value);
    }
    return out;
}

// Pieces that the coin-type expression reacts to.
inline const QStringList& coinTypePieces() {
    // _1 lengthens the id past its prefix, and " selected" stands between attributes; the
    // expression's [^"]* and [^>]* let both through.
    static const QStringList pieces = {"<option", "id=\"cbid.pools.default.coin_type", "\"", "value=\"", ">", " ",
                                       "x",       "_1",                              " selected"};
    return pieces;
}

// Pieces that any of the expressions reacts to.
inline const QStringList& pagePieces() {
    // Joins the pieces of every expression with a newline, the number 12 and further non-ASCII
    // text, so one random page can touch every lookup at once.
    static const QStringList pieces = {
        QStringLiteral("<input"), QStringLiteral("<input "), QStringLiteral("id=\"cbid.table.4.mhsav\""),
        QStringLiteral("id=\"cbid.table.1.power\""), QStringLiteral("id=\"cbid.table.1.temp\""),
        QStringLiteral("value=\""), QStringLiteral("value="), QStringLiteral("\""), QStringLiteral("\"\""),
        QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("12"),
        QStringLiteral("\n"), QStringLiteral("<th"), QStringLiteral("cbi-section-table-cell"), QStringLiteral("Sav"),
        QStringLiteral("</th>"), QStringLiteral("<td"), QStringLiteral("<td>"), QStringLiteral("</td>"),
        QStringLiteral("Model"), QString::fromUtf8("\u4E3B\u673A\u578B\u53F7"),
        QStringLiteral("name=\"cbid.pools.default.pool1url\""), QStringLiteral("name=\"token\""),
        QStringLiteral("<option"), QStringLiteral("id=\"cbid.pools.default.coin_type"), QStringLiteral(" selected"),
        QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xC3\xA9"),
    };
    return pieces;
}

}  // namespace test_support
