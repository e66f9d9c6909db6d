/*
 * Unit tests for parsing WhatsMiner web pages. WhatsMinerStats reads hashrate with its unit,
 * power, fans, chip temperatures and uptime from the status page; WhatsMinerStatsOverview reads
 * model and firmware; WhatsMinerPools reads the three pools, the token and the selected coin type.
 * Also covered are the pool form the repository posts, the length cap on page text quoted in API
 * errors, the first-match helper, and pages preceded by a large hostile prefix. Most pages are
 * built from small input fragments; the rest come from the device simulator.
 */
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/hostile_whatsminer_pages.h"
#include "toolkit_services/dto/miner/whats_miner/html_parsing_helper_mixin.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_pools.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats_overview.h"
#include "toolkit_services/repositories/whats_miner/whats_miner_api_exception.h"
#include "toolkit_services/repositories/whats_miner/whats_miner_repository.h"
#include "tools/device_simulator/family_whatsminer.h"

using namespace std::chrono_literals;
using device_simulator::WhatsMinerFamily;
using Json = nlohmann::ordered_json;

namespace {

QString page(const char* html) { return QString::fromUtf8(html); }

// between is the text placed between the id and value attributes, which lets tests vary the
// spacing the parsers must accept.
QString input(const char* id, const char* value, const char* between = " name=\"x\" ") {
    return QStringLiteral("<input type=\"text\" id=\"%1\"%2value=\"%3\" />").arg(QLatin1String(id), QLatin1String(between),
                                                                             QString::fromUtf8(value));
}

// Reduces fans to their rpm values for comparison, keeping nullopt distinct from an empty list.
std::optional<std::vector<int64_t>> pageRpms(const std::optional<std::vector<FanDto>>& fans) {
    if (!fans) return std::nullopt;
    std::vector<int64_t> out;
    for (const auto& fan : *fans) out.push_back(fan.rpm);
    return out;
}

}  // namespace

TEST(WhatsMinerStatsPage, HashrateUnitFromTheSavHeader) {
    struct Case {
        const char* header;  // nullptr: no header cell
        const char* mhsav;
        std::optional<double> hashrate;
        std::optional<HrMeasureEnum> unit;
    };
    // MH and GH values are scaled to TH/s: 95123456.78 MH/s divided by 1e6 gives 95.12345678, and
    // 95123.4 GH/s divided by 1e3 gives 95.1234. Without a recognised Sav header, the raw value is
    // kept with no unit.
    const Case cases[] = {
        {"MHSav", "95123456.78", 95.12345678, HrMeasureEnum::tHs},  // normalised to TH/s
        {"GHSav", "95123.4", 95.1234, HrMeasureEnum::tHs},
        {"THSav", "120.5", 120.5, HrMeasureEnum::tHs},
        {"KSolsSav", "5", 5.0, HrMeasureEnum::kSols},  // solutions win over hashes
        {"MHSsav", "5", 5.0, std::nullopt},  // the header must end in "Sav"
        {"HSav", "999", 999.0, HrMeasureEnum::hs},
        {nullptr, "95123456.78", 95123456.78, std::nullopt},  // no unit: raw value, no unit
        {"XYZSav", "12", 12.0, std::nullopt},
        {"MHSav", "n/a", std::nullopt, HrMeasureEnum::mHs},  // a unit without a value stays
    };
    for (const auto& c : cases) {
        // An Elapsed header always precedes the optional unit header, so the unit must be found
        // among several header cells.
        QString html = QStringLiteral("<table><tr><th class=\"cbi-section-table-cell\">Elapsed</th>");
        if (c.header) html += QStringLiteral("<th class=\"cbi-section-table-cell\">%1</th>").arg(QLatin1String(c.header));
        html += QStringLiteral("</tr><tr><td>") + input("cbid.table.4.mhsav", c.mhsav) + QStringLiteral("</td></tr></table>");
        const auto stats = WhatsMinerStats::fromHtml(html);
        SCOPED_TRACE(c.header ? c.header : "(none)");
        ASSERT_EQ(stats.hashrate.has_value(), c.hashrate.has_value());
        if (c.hashrate) EXPECT_NEAR(*stats.hashrate, *c.hashrate, 1e-9);
        EXPECT_EQ(stats.hashrateUnits, c.unit);
    }
}

TEST(WhatsMinerStatsPage, PowerFansTemperaturesAndUptime) {
    struct Case {
        std::string name;
        QString fragment;
        std::optional<int64_t> power;
        std::optional<std::vector<int64_t>> fans;
        std::optional<TempRangeDto> chip;
        std::optional<std::chrono::seconds> uptime;
    };
    // One space between id and value; the two-characters case below shows that the temperature
    // inputs do not match with a wider gap.
    const QString t1 = input("cbid.table.1.temp", "65", " ");
    const QString t2 = input("cbid.table.2.temp", "71", " ");
    // Uptime sums its parts: 2d 3h 4m 5s is 172800 + 10800 + 240 + 5 = 183845 s, and 5m 7s is 307
    // s. Chip temperature is high then low, so tables 2 and 1 give {71, 65}, and table 2 alone
    // gives {71, 71}. Both 3,250 and 3.250 read as 3250.
    const std::vector<Case> cases = {
        {"power with a thousands comma", input("cbid.table.1.power", "3,250"), 3250, std::nullopt, std::nullopt,
         std::nullopt},
        {"power with a dot", input("cbid.table.1.power", "3.250"), 3250, {}, {}, {}},
        {"power not a number", input("cbid.table.1.power", "n/a"), std::nullopt, {}, {}, {}},
        {"both fans, the inlet first",
         input("cbid.table.1.fanspeedout", "6120") + input("cbid.table.1.fanspeedin", "6.120"), std::nullopt,
         std::vector<int64_t>{6120, 6120}, {}, {}},
        {"outlet fan only", input("cbid.table.1.fanspeedout", "5,400"), {}, std::vector<int64_t>{5400}, {}, {}},
        {"unreadable fans give none", input("cbid.table.1.fanspeedin", "-"), {}, std::nullopt, {}, {}},
        {"table 1 and table 2", t1 + t2, {}, {}, TempRangeDto{71, 65}, {}},
        {"table 2 only counts twice", t2, {}, {}, TempRangeDto{71, 71}, {}},
        {"table 1 only gives none", t1, {}, {}, std::nullopt, {}},
        {"fractions truncate", input("cbid.table.1.temp", "80.9", " ") + input("cbid.table.2.temp", "60.2", " "), {},
         {}, TempRangeDto{80, 60}, {}},
        {"two characters before value do not match",
         input("cbid.table.1.temp", "65", "  ") + input("cbid.table.2.temp", "71", "  "), {}, {}, std::nullopt, {}},
        {"uptime all parts", input("cbid.table.1.elapsed", "2d 3h 4m 5s"), {}, {}, {}, 183845s},
        {"uptime minutes and seconds", input("cbid.table.1.elapsed", "5m 7s"), {}, {}, {}, 307s},
        {"uptime unreadable pieces count zero", input("cbid.table.1.elapsed", "xd 1h"), {}, {}, {}, 3600s},
        {"uptime empty text", input("cbid.table.1.elapsed", ""), {}, {}, {}, 0s},
        {"no elapsed input", QStringLiteral("<p>nothing</p>"), {}, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stats = WhatsMinerStats::fromHtml(QStringLiteral("<tr>") + c.fragment + QStringLiteral("</tr>"));
        EXPECT_EQ(stats.power, c.power);
        EXPECT_EQ(pageRpms(stats.fans), c.fans);
        EXPECT_EQ(stats.chipTemp, c.chip);
        EXPECT_EQ(stats.uptime, c.uptime);
    }
}

// An uptime too large to hold in seconds gives none rather than a wrapped value.
TEST(WhatsMinerStatsPage, AbsurdUptimeGivesNoneInsteadOfOverflow) {
    const auto stats = WhatsMinerStats::fromHtml(input("cbid.table.1.elapsed", "999999999999999999d"));
    EXPECT_EQ(stats.uptime, std::nullopt);
}

// The simulator's default page must give the readings the driver tests expect, so both suites rest
// on the same fixture.
TEST(WhatsMinerStatsPage, SimulatorPageGivesTheFixtureReadings) {
    const auto stats = WhatsMinerStats::fromHtml(
        QString::fromUtf8(WhatsMinerFamily::statusPage(WhatsMinerFamily::defaultConfig()["status"])));
    ASSERT_TRUE(stats.hashrate);
    EXPECT_NEAR(*stats.hashrate, 95.12345678, 1e-9);
    EXPECT_EQ(stats.hashrateUnits, HrMeasureEnum::tHs);
    EXPECT_EQ(stats.power, 3250);
    EXPECT_EQ(pageRpms(stats.fans), (std::vector<int64_t>{6120, 6120}));
    EXPECT_EQ(stats.chipTemp, (TempRangeDto{71, 65}));
    EXPECT_EQ(stats.uptime, 183845s);
}

TEST(WhatsMinerOverviewPage, EnglishAndChineseLabels) {
    // The overview page is generated with English and then Chinese labels; both must give the same
    // model and firmware.
    for (const bool chinese : {false, true}) {
        const auto overview = WhatsMinerStatsOverview::fromHtml(
            QString::fromUtf8(WhatsMinerFamily::overviewPage(QStringLiteral("M30S+"), QStringLiteral("2020.1"), chinese)));
        SCOPED_TRACE(chinese);
        EXPECT_EQ(overview.model, QStringLiteral("M30S+"));
        EXPECT_EQ(overview.firmware, QStringLiteral("2020.1"));
    }
    // A page without the model and firmware labels gives neither value.
    const auto none = WhatsMinerStatsOverview::fromHtml(page("<td>Hostname</td><td>x</td>"));
    EXPECT_EQ(none.model, std::nullopt);
    EXPECT_EQ(none.firmware, std::nullopt);
}

TEST(WhatsMinerPoolsPage, NinePoolInputsTokenAndCoinType) {
    Json config = WhatsMinerFamily::defaultConfig();
    const auto pools = WhatsMinerPools::fromHtml(QString::fromUtf8(WhatsMinerFamily::poolsPage(config)));
    ASSERT_TRUE(pools);
    ASSERT_EQ(pools->pools.size(), 3u);
    EXPECT_EQ(pools->pools[0], (MinerPool{QStringLiteral("stratum+tcp://pool-a.invalid:3333"), QStringLiteral("worker.a"),
                                         QStringLiteral("x")}));
    EXPECT_EQ(pools->pools[2].password, QStringLiteral("z"));
    EXPECT_EQ(pools->token, QStringLiteral("4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99"));
    EXPECT_EQ(pools->coinType, QStringLiteral("BTC"));

    // Any of the nine inputs missing: no record.
    for (const char* key : {"url", "user", "pw"}) {
        Json broken = config;
        // Removing one field from pool 2 drops its input from the page, and fromHtml then returns
        // no record at all.
        broken["pools"][1].erase(key);
        EXPECT_FALSE(WhatsMinerPools::fromHtml(QString::fromUtf8(WhatsMinerFamily::poolsPage(broken)))) << key;
    }
}

TEST(WhatsMinerPoolsPage, CoinTypeIsTheSelectedOption) {
    struct Case {
        Json coins;
        const char* selected;
        const char* expected;
    };
    const Case cases[] = {
        {Json::array({"BTC", "BCH"}), "BCH", "BCH"},  // not the first option
        {Json::array({"BTC", "BCH"}), "", "BTC"},     // none marked: the first
        {Json::array(), "", ""},                      // no options: ""
    };
    for (const auto& c : cases) {
        Json config = WhatsMinerFamily::defaultConfig();
        config["coin_types"] = c.coins;
        config["coin_selected"] = c.selected;
        const auto pools = WhatsMinerPools::fromHtml(QString::fromUtf8(WhatsMinerFamily::poolsPage(config)));
        ASSERT_TRUE(pools);
        EXPECT_EQ(pools->coinType, QString::fromUtf8(c.expected)) << c.selected;
    }
    // An option whose value reads "selected" is not the marked one.
    const auto pools = WhatsMinerPools::fromHtml(QString::fromUtf8(
        WhatsMinerFamily::poolsPage(WhatsMinerFamily::defaultConfig())) +
        page("<option id=\"cbid.pools.default.coin_type-x\" value=\"selected\">"));
    ASSERT_TRUE(pools);
    EXPECT_EQ(pools->coinType, QStringLiteral("BTC"));
}

TEST(WhatsMinerPoolForm, ThirteenFieldsInOrderEncodedAsUriComponents) {
    // Pool 1 has a space, '&', '=' and a non-ASCII letter; pool 2 has characters that
    // URI-component encoding leaves as they are; pool 3 is all empty strings.
    const WhatsMinerPools pools({{QStringLiteral("stratum+tcp://n:3333"), QStringLiteral("w 1"), QStringLiteral("p&=ü")},
                                 {QStringLiteral("u2"), QStringLiteral("a.b"), QStringLiteral("(x)*!~'")},
                                 {QString(), QString(), QString()}},
                                QStringLiteral("T/1"), QStringLiteral("BTC"));
    const QByteArray body = WhatsMinerRepository::_createUrlEncodedForm(WhatsMinerRepository::poolForm(pools));
    // Special characters are percent-encoded, such as '/' in the token as %2F and a space as %20,
    // while (x)*!~' passes through. Empty values still produce their field names.
    EXPECT_EQ(body.toStdString(),
              "token=T%2F1&cbi.submit=1&cbi.apply=Save%20%26%20Apply&cbid.pools.default.coin_type=BTC"
              "&cbid.pools.default.pool1url=stratum%2Btcp%3A%2F%2Fn%3A3333&cbid.pools.default.pool1user=w%201"
              "&cbid.pools.default.pool1pw=p%26%3D%C3%BC"
              "&cbid.pools.default.pool2url=u2&cbid.pools.default.pool2user=a.b&cbid.pools.default.pool2pw=(x)*!~'"
              "&cbid.pools.default.pool3url=&cbid.pools.default.pool3user=&cbid.pools.default.pool3pw=");
    // A pool list with only two entries is rejected with invalid_argument.
    EXPECT_THROW(WhatsMinerRepository::poolForm(pools.copyWith({pools.pools[0], pools.pools[1]})),
                 std::invalid_argument);
}

TEST(WhatsMinerApiMessages, ALongPageIsQuotedInPartOnly) {
    HttpResponse refused;
    refused.statusCode = 403;
    refused.body = QByteArray(100000, 'p');
    const auto error = WhatsMinerApiException::fromResponse(refused);
    // A 100000-byte body is cut to its first 1024 characters followed by '...'; a short body is
    // quoted whole after the status prefix.
    EXPECT_EQ(error.message(), "Unauthorized - [403]: " + QString(1024, u'p') + "...");
    refused.body = "short page";
    EXPECT_EQ(WhatsMinerApiException::fromResponse(refused).message(), "Unauthorized - [403]: short page");
}

TEST(HtmlParsingHelper, FirstMatchOrFallback) {
    const QRegularExpression re(QStringLiteral("<b>([^<]*)</b>"));
    // Only the group of the first match is returned, even when a later match exists.
    EXPECT_EQ(HtmlParsingHelperMixin::parseExpressionValue(re, 1, page("<b>one</b><b>two</b>")), QStringLiteral("one"));
    EXPECT_EQ(HtmlParsingHelperMixin::parseExpressionValue(re, 1, page("<i>x</i>")), std::nullopt);
    // The fourth argument is returned when nothing matches, so an empty string differs from
    // nullopt.
    EXPECT_EQ(HtmlParsingHelperMixin::parseExpressionValue(re, 1, page("<i>x</i>"), QString()), QString());
    // Case-sensitive.
    EXPECT_EQ(HtmlParsingHelperMixin::parseExpressionValue(re, 1, page("<B>x</B>")), std::nullopt);
}

TEST(WhatsMinerPages, HostilePrefixesLeaveTheRealValuesReadable) {
    // Reference pages from the simulator; each is parsed alone first to get the expected values.
    const auto [status, overview, pools] = test_support::simulatedWhatsMinerPages();
    const std::vector<QString> starts = {
        QStringLiteral("<input id=\"cbid.table.4.mhsav\" "), QStringLiteral("<input id=\"cbid.table.1.power\" "),
        QStringLiteral("<input id=\"cbid.table.1.temp\"  value="), QStringLiteral("<th cbi-section-table-cell "),
        QStringLiteral("<td"), QStringLiteral("name=\"cbid.pools.default.pool1url\" value="),
        QStringLiteral("<input name=\"token\" "), QStringLiteral("<option id=\"cbid.pools.default.coin_type "),
    };
    const auto expectedStats = WhatsMinerStats::fromHtml(status);
    const auto expectedOverview = WhatsMinerStatsOverview::fromHtml(overview);
    const auto expectedPools = WhatsMinerPools::fromHtml(pools);
    // The plain pages must yield values first, or the comparisons below could pass with nothing
    // read on either side.
    ASSERT_TRUE(expectedStats.power && expectedOverview.model && expectedPools);
    for (const auto& start : starts) {
        SCOPED_TRACE(start.toStdString());
        // Each start opens a tag or attribute that a parser looks for; a prefix of size 256 * 1024
        // built from it must not hide or change the real values that follow.
        const QString prefix = test_support::hostilePagePrefix(start, 256 * 1024);
        const auto stats = WhatsMinerStats::fromHtml(prefix + status);
        EXPECT_EQ(stats.hashrate, expectedStats.hashrate);
        EXPECT_EQ(stats.hashrateUnits, expectedStats.hashrateUnits);
        EXPECT_EQ(stats.power, expectedStats.power);
        EXPECT_EQ(pageRpms(stats.fans), pageRpms(expectedStats.fans));
        EXPECT_EQ(stats.chipTemp, expectedStats.chipTemp);
        EXPECT_EQ(stats.uptime, expectedStats.uptime);
        const auto shownOverview = WhatsMinerStatsOverview::fromHtml(prefix + overview);
        EXPECT_EQ(shownOverview.model, expectedOverview.model);
        EXPECT_EQ(shownOverview.firmware, expectedOverview.firmware);
        const auto shownPools = WhatsMinerPools::fromHtml(prefix + pools);
        ASSERT_TRUE(shownPools);
        EXPECT_EQ(shownPools->pools, expectedPools->pools);
        EXPECT_EQ(shownPools->token, expectedPools->token);
        EXPECT_EQ(shownPools->coinType, expectedPools->coinType);
    }
}
