/*
 * Tests how miner API answers are read into stats, summary and device-detail records, how those
 * records merge, and how raw replies are repaired into JSON. The helpers wrap a raw "STATS" value
 * into a full answer with a fixed status entry. They read it while capturing standard output, so
 * each test can check both the accessor results and any decoding-error line the reader prints. The
 * stats tests go through case tables for three layouts and their failure modes. The later groups
 * call copyNonNullsFrom, copyWith, handleJsonConversion and tryToFixJson directly on hand-built
 * inputs.
 */
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "toolkit_services/dto/miner/cgminer/cgminer_common_stats_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_dev_details_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_stats_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_summary_dto.h"
#include "toolkit_services/repositories/cgminer/cgminer_reply_decoder.h"

namespace {

using Json = nlohmann::ordered_json;
using std::chrono::seconds;

// Every text passed here is well-formed JSON, so a throw seen in the failure tests comes from
// fromJson and not from this parse.
Json parse(const char* text) { return Json::parse(text); }

// One well-formed status entry shared by every built stats and summary answer, so a failure in a
// case can only come from the part under test.
const char* kStatus = R"([{"STATUS":"S","When":1,"Code":70,"Msg":"CGMiner stats","Description":"cgminer 4.11"}])";

// The stats text is pasted in unquoted, so it must itself be a JSON value; "[]", "{}" and "7" all
// qualify and reach the reader as those types.
Json statsAnswer(const char* stats) {
    return Json::parse(std::string(R"({"STATUS":)") + kStatus + R"(,"STATS":)" + stats + "}");
}

// Reads the "STATS" value and captures what the reader printed.
CgminerCommonStatsDto readStats(const char* stats, std::string* printed = nullptr) {
    // Capture starts before reading so that the reader's decoding-error line ends up in out
    // instead of on the console.
    testing::internal::CaptureStdout();
    std::optional<CgminerCommonStatsDto> result;
    try {
        result = CgminerStatsDto::fromJson(statsAnswer(stats)).stats;
    } catch (...) {
        // A throwing read must still end the capture before rethrowing, so that a later capture in
        // the same process starts from a clean state.
        testing::internal::GetCapturedStdout();
        throw;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    // A stats part is expected even for records that end up empty; value_or still returns a
    // default record after a failed expectation, so the caller's checks can run.
    EXPECT_TRUE(result.has_value());
    return result.value_or(CgminerCommonStatsDto());
}

// An absent fan list and an empty one both give {}, so this helper cannot tell those two cases
// apart.
std::vector<int64_t> rpms(const std::optional<std::vector<FanDto>>& fans) {
    std::vector<int64_t> out;
    if (fans) {
        for (const auto& f : *fans) out.push_back(f.rpm);
    }
    return out;
}

// "-" stands for an absent range, so case tables can write a missing range as text next to present
// ones.
QString rangeText(const std::optional<TempRangeDto>& range) { return range ? range->toString() : QStringLiteral("-"); }

}  // namespace

// ---- "STATS" layouts ----

TEST(CgminerStatsLayouts, StockLayoutReadsEveryField) {
    // Stock layout: entry 0 holds version and type, and entry 1 holds the measurements.
    const auto s = readStats(R"J([
        {"Cgminer":"4.11.1","Type":"Antminer S19j Pro (cgminer 4.11.1 build)"},
        {"Elapsed":60,"GHS av":13500.5,"fan1":0,"fan2":5400,"fan3":null,
         "chain_consumption1":1000,"chain_consumption2":1100,
         "temp1":55,"temp2":61,"temp2_1":70,"temp2_3":74}])J");
    // The type loses its parenthesised suffix because that suffix contains the firmware text
    // "4.11.1".
    EXPECT_EQ(s.type(), QStringLiteral("Antminer S19j Pro"));
    EXPECT_EQ(s.firmware(), QStringLiteral("4.11.1"));
    EXPECT_EQ(s.elapsed(), seconds(60));
    ASSERT_TRUE(s.hashrateAvg());
    // 13500.5 GH/s is reported as 13500.5 / 1000 = 13.5005 with the unit raised to TH/s.
    EXPECT_DOUBLE_EQ(*s.hashrateAvg(), 13.5005);
    EXPECT_EQ(s.hashrateUnits(), HrMeasureEnum::tHs);
    // The chain_consumption values are summed: 1000 + 1100 = 2100.
    EXPECT_EQ(s.totalConsumption(), 2100);
    // fan1 at 0 and fan3 at null are both dropped, which leaves only fan2.
    EXPECT_EQ(rpms(s.fans()), std::vector<int64_t>({5400}));
    // The chip range comes from the temp2_* keys (70 and 74), and the board range from temp1 and
    // temp2 (55 and 61).
    EXPECT_EQ(rangeText(s.chipTemp()), QStringLiteral("70~74"));
    EXPECT_EQ(rangeText(s.pcbTemp()), QStringLiteral("55~61"));
    EXPECT_EQ(s.detectedType(), MinerTypeEnum::stockAntminer);
}

// Firmware priority as the cases show is "Cgminer", then "BMMiner" with a "BM " prefix, then
// "CompileTime", then "CGMiner" with a "CG " prefix, then "Miner". A null "Cgminer" falls through
// to the next key. With no chain text and no matching type, the unit stays GH/s. The type suffix
// is stripped only when it contains the firmware text literally.
TEST(CgminerStatsLayouts, StockFirmwareUnitAndTypeAlternatives) {
    struct Case {
        const char* stats;
        std::optional<QString> firmware;
        HrMeasureEnum unit;
        std::optional<QString> type;
    };
    const std::vector<Case> cases = {
        // "Cgminer" wins over every other key.
        {R"([{"Cgminer":"c","BMMiner":"b","CompileTime":"t","CGMiner":"g","Miner":"m"},{"Elapsed":1,"GHS av":1.0}])",
         QStringLiteral("c"), HrMeasureEnum::gHs, std::nullopt},
        {R"([{"BMMiner":"2.0","CompileTime":"t","CGMiner":"g"},{"Elapsed":1,"GHS av":1.0}])", QStringLiteral("BM 2.0"),
         HrMeasureEnum::gHs, std::nullopt},
        {R"([{"CompileTime":"Mon Jan 1","CGMiner":"g"},{"Elapsed":1,"GHS av":1.0}])", QStringLiteral("Mon Jan 1"),
         HrMeasureEnum::gHs, std::nullopt},
        {R"([{"CGMiner":"4.9","Miner":"m"},{"Elapsed":1,"GHS av":1.0}])", QStringLiteral("CG 4.9"), HrMeasureEnum::gHs,
         std::nullopt},
        {R"([{"Miner":"m","Cgminer":null},{"Elapsed":1,"GHS av":1.0}])", QStringLiteral("m"), HrMeasureEnum::gHs,
         std::nullopt},
        {R"([{},{"Elapsed":1,"GHS av":1.0}])", std::nullopt, HrMeasureEnum::gHs, std::nullopt},
        // The unit from the chain text, in any letter case; else Sol/s for a "...ner Z" type.
        {R"([{"Type":"Antminer S9"},{"Elapsed":1,"GHS av":1.0,"CHAIN AVG HASHRATE1":"14.1 th/s"}])", std::nullopt,
         HrMeasureEnum::tHs, QStringLiteral("Antminer S9")},
        {R"([{"Type":"Antminer Z15"},{"Elapsed":1,"GHS av":1.0,"CHAIN AVG HASHRATE1":"14.1 th"}])", std::nullopt,
         HrMeasureEnum::sols, QStringLiteral("Antminer Z15")},
        {R"([{"Type":"Antminer Z15"},{"Elapsed":1,"GHS av":1.0,"CHAIN AVG HASHRATE1":"1 bogus/s"}])", std::nullopt,
         HrMeasureEnum::sols, QStringLiteral("Antminer Z15")},
        // The version text is matched literally inside the type.
        {R"J([{"Cgminer":"v(2)","Type":"S9 (v(2))"},{"Elapsed":1,"GHS av":1.0}])J", QStringLiteral("v(2)"),
         HrMeasureEnum::gHs, QStringLiteral("S9")},
        {R"J([{"Cgminer":"[","Type":"S9 (x [ y)"},{"Elapsed":1,"GHS av":1.0}])J", QStringLiteral("["),
         HrMeasureEnum::gHs, QStringLiteral("S9")},
        {R"J([{"Cgminer":"9.9","Type":"S9 (1.0)"},{"Elapsed":1,"GHS av":1.0}])J", QStringLiteral("9.9"),
         HrMeasureEnum::gHs, QStringLiteral("S9 (1.0)")},
    };
    // Each case also expects nothing printed, so none of these inputs reaches the decoding-error
    // path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stats);
        std::string printed;
        const auto s = readStats(c.stats, &printed);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(s.firmware(), c.firmware);
        EXPECT_EQ(s.hashrateUnits(), c.unit);
        EXPECT_EQ(s.type(), c.type);
    }
}

// Here "CompileTime" wins even though "Cgminer" is present, unlike the stock priority above.
// Temperatures are texts split at "-": board values 40, 45 and 47 give 40~47, and chip values 61,
// 63 and 60 give 60~63. Consumption 1000 + 250 = 1250 despite the gap at index 2. fan2 at 0 is
// dropped.
TEST(CgminerStatsLayouts, ProductFamilyLayout) {
    const auto s = readStats(R"J([
        {"Type":"Antminer S19 (cgminer 1.0)","CompileTime":"2024-01-01","Cgminer":"1.0"},
        {"Elapsed":7200,"GHS av":95300.0,"temp_pcb1":"40-45","temp_pcb2":"47","temp_chip1":"61-63","temp_chip2":"60",
         "chain_consumption1":1000,"chain_consumption3":250,"fan1":4800,"fan2":0,"fan4":4900}])J");
    EXPECT_EQ(s.type(), QStringLiteral("Antminer S19"));
    EXPECT_EQ(s.firmware(), QStringLiteral("2024-01-01"));
    EXPECT_EQ(s.elapsed(), seconds(7200));
    ASSERT_TRUE(s.hashrateAvg());
    EXPECT_DOUBLE_EQ(*s.hashrateAvg(), 95.3);
    EXPECT_EQ(s.hashrateUnits(), HrMeasureEnum::tHs);
    EXPECT_EQ(s.totalConsumption(), 1250);
    EXPECT_EQ(rangeText(s.chipTemp()), QStringLiteral("60~63"));
    EXPECT_EQ(rangeText(s.pcbTemp()), QStringLiteral("40~47"));
    EXPECT_EQ(rpms(s.fans()), std::vector<int64_t>({4800, 4900}));
    EXPECT_EQ(s.detectedType(), MinerTypeEnum::quorrel);
}

// All data sits in one "MM ID0" text of Key[value] groups, and "Elapsed" is still read from entry
// 1. Ver is cut at the underscore ("1126-xyz_2023" becomes "1126-xyz"). The MTmax values 88, 87
// and 85, split on spaces, give 85~88. GHSavg 90123.45 GH/s becomes 90.12345 TH/s.
TEST(CgminerStatsLayouts, AvalonLayout) {
    const auto s = readStats(R"([
        {"ID":"AV10","MM ID0":"Ver[1126-xyz_2023] MTmax[88 87 85] GHSavg[90123.45] Fan1[3000] Fan2[0] Fan3[x] Fan1[3100]"},
        {"Elapsed":60}])");
    EXPECT_EQ(s.type(), QStringLiteral("Avalon AV10"));
    EXPECT_EQ(s.firmware(), QStringLiteral("1126-xyz"));
    EXPECT_EQ(rangeText(s.chipTemp()), QStringLiteral("85~88"));
    ASSERT_TRUE(s.hashrateAvg());
    EXPECT_DOUBLE_EQ(*s.hashrateAvg(), 90.12345);
    EXPECT_EQ(s.hashrateUnits(), HrMeasureEnum::tHs);
    // A later duplicate replaces an earlier one; a 0 counts, a non-number does not.
    EXPECT_EQ(rpms(s.fans()), std::vector<int64_t>({3100, 0}));
    EXPECT_EQ(s.elapsed(), seconds(60));
    EXPECT_EQ(s.detectedType(), MinerTypeEnum::avalon);
    EXPECT_FALSE(s.totalConsumption());
    EXPECT_FALSE(s.pcbTemp());

    // With no groups, the type is the fixed prefix followed by an empty ID, and every other field
    // is absent.
    const auto bare = readStats(R"([{"MM ID0":"Nothing here"},{"Elapsed":5}])");
    EXPECT_EQ(bare.type(), QStringLiteral("Avalon "));
    EXPECT_FALSE(bare.firmware());
    EXPECT_FALSE(bare.hashrateAvg());
    EXPECT_FALSE(bare.hashrateUnits());
    EXPECT_FALSE(bare.fans());
    EXPECT_FALSE(bare.chipTemp());
}

// Non-throwing cases must yield an empty record. printsError cases print the error header line,
// then text containing a blank line, ending with a newline. Throwing cases fail the whole fromJson
// call and print nothing.
TEST(CgminerStatsLayouts, ReaderFailuresAndEmptyRecords) {
    struct Case {
        const char* stats;
        bool throws;        // the whole answer fails
        bool printsError;   // the decoding-error line
    };
    const std::vector<Case> cases = {
        {"[]", false, false},
        {"{}", false, false},
        {"7", false, false},
        // Stock layout with a single entry: entry 1 is read for the unit.
        {R"([{"Type":"Antminer S9","Cgminer":"1"}])", false, true},
        // Required integer "Elapsed" missing, or written as a float.
        {R"([{"Type":"S9"},{"GHS av":1.0}])", false, true},
        {R"([{"Type":"S9"},{"Elapsed":1.0}])", false, true},
        // "GHS av" must be a floating-point number.
        {R"([{"Type":"S9"},{"Elapsed":1,"GHS av":13500}])", false, true},
        // Power must be an integer.
        {R"([{"Type":"S9"},{"Elapsed":1,"chain_consumption1":1.5}])", false, true},
        // Product-family temperatures must be texts.
        {R"([{"Type":"S9"},{"Elapsed":1,"temp_pcb1":40}])", false, true},
        // A first entry that is not an object holds no "MM ID0": the guarded layouts fail on it.
        {R"([7,{"Elapsed":60}])", false, true},
        {R"([null])", false, true},
        {R"([[{"MM ID0":"Ver[1]"}],{"Elapsed":60}])", false, true},
        // The Avalon layout is not guarded.
        {R"([{"MM ID0":"Ver[1]"}])", true, false},
        {R"([{"MM ID0":"Ver[1]"},{"Elapsed":"60"}])", true, false},
        {R"([{"MM ID0":5},{"Elapsed":60}])", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stats);
        // A throwing read is checked outside readStats because readStats expects a value.
        if (c.throws) {
            testing::internal::CaptureStdout();
            EXPECT_THROW(CgminerStatsDto::fromJson(statsAnswer(c.stats)), std::exception);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            continue;
        }
        std::string printed;
        const auto s = readStats(c.stats, &printed);
        EXPECT_TRUE(s.isEmpty());
        if (c.printsError) {
            // rfind with start position 0 is a starts-with check on the printed text.
            EXPECT_EQ(printed.rfind("CgminerCommonStatsDto decoding error: \n", 0), 0u) << printed;
            EXPECT_NE(printed.find("\n\n"), std::string::npos);
            EXPECT_EQ(printed.back(), '\n');
        } else {
            EXPECT_EQ(printed, "");
        }
    }
}

// The number builder skips nullopt entries; with all of them null there is no range, and a single
// value gives equal ends. The string builder splits on "-" by default or on the given separator.
// It skips non-numeric pieces, so "88 x 85" gives 85~88, and it returns no range when no piece is
// numeric.
TEST(CgminerStatsLayouts, RangeBuildersAndInvariants) {
    using D = CgminerCommonStatsDto;
    EXPECT_FALSE(D::_getTempRangeFromNumbers({std::nullopt, std::nullopt}));
    EXPECT_EQ(rangeText(D::_getTempRangeFromNumbers({71})), QStringLiteral("71~71"));
    EXPECT_EQ(rangeText(D::_getTempRangeFromNumbers({std::nullopt, 80, -5, 12})), QStringLiteral("-5~80"));
    EXPECT_FALSE(D::_getTempRangeFromStrings({QStringLiteral("abc")}));
    EXPECT_FALSE(D::_getTempRangeFromStrings({std::nullopt}));
    EXPECT_EQ(rangeText(D::_getTempRangeFromStrings({QStringLiteral("61-63"), QStringLiteral("60"), std::nullopt})),
              QStringLiteral("60~63"));
    EXPECT_EQ(rangeText(D::_getTempRangeFromStrings({QStringLiteral("88 x 85")}, QStringLiteral(" "))),
              QStringLiteral("85~88"));

    // Power 0 and an empty fan list are absent; a rate without its unit is dropped.
    const D zero({.hashrateAvg = 5.0, .totalConsumption = 0, .fans = std::vector<FanDto>{}});
    EXPECT_TRUE(zero.isEmpty());
    // 2000000 zH/s is expected to be stored as 2000 yH/s.
    const D normalised({.hashrateAvg = 2000000.0, .hashrateUnits = HrMeasureEnum::zHs});
    EXPECT_DOUBLE_EQ(*normalised.hashrateAvg(), 2000.0);
    EXPECT_EQ(normalised.hashrateUnits(), HrMeasureEnum::yHs);
}

// ---- "SUMMARY" ----

TEST(CgminerSummary, ReadsTheSummaryPart) {
    // "GHS av" is preferred over "MHS av". 95300 GH/s gives 95.3 TH/s, and a null GHS falls back
    // to MHS: 95123456.78 MH/s gives 95.12345678 TH/s. A float Elapsed of 3600.9 becomes 3600 s,
    // while a text Elapsed is left absent. Min 60.7 prints as 60, a lone Min gives no range, a
    // bare object is accepted, and only the first list element is read.
    struct Case {
        const char* summary;
        std::optional<double> hashrate;
        std::optional<HrMeasureEnum> unit;
        QString chip;
        std::optional<seconds> elapsed;
    };
    const std::vector<Case> cases = {
        {R"([{"GHS av":95300.0,"MHS av":1.0,"Elapsed":3600.9,"Chip Temp Min":60.7,"Chip Temp Max":71}])", 95.3,
         HrMeasureEnum::tHs, QStringLiteral("60~71"), seconds(3600)},
        {R"({"GHS av":null,"MHS av":95123456.78,"Elapsed":"3600","Chip Temp Min":60})", 95.12345678,
         HrMeasureEnum::tHs, QStringLiteral("-"), std::nullopt},
        {R"([{"Elapsed":12}, {"GHS av":1.0}])", std::nullopt, std::nullopt, QStringLiteral("-"), seconds(12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        const auto answer =
            Json::parse(std::string(R"({"STATUS":)") + kStatus + R"(,"SUMMARY":)" + c.summary + "}");
        const auto dto = CgminerSummaryDto::fromJson(answer);
        ASSERT_TRUE(dto.summary);
        const auto& s = *dto.summary;
        EXPECT_EQ(s.hashrateAvg().has_value(), c.hashrate.has_value());
        if (c.hashrate && s.hashrateAvg()) EXPECT_DOUBLE_EQ(*s.hashrateAvg(), *c.hashrate);
        EXPECT_EQ(s.hashrateUnits(), c.unit);
        EXPECT_EQ(rangeText(s.chipTemp()), c.chip);
        EXPECT_EQ(s.elapsed(), c.elapsed);
    }
    // Without a "SUMMARY" key the part is absent, and toJson writes back only STATUS, with no null
    // SUMMARY member.
    const auto noPart = CgminerSummaryDto::fromJson(Json::parse(std::string(R"({"STATUS":)") + kStatus + "}"));
    EXPECT_FALSE(noPart.summary);
    EXPECT_EQ(noPart.toJson().dump(), std::string(R"({"STATUS":)") + kStatus + "}");
}

// Each answer is valid JSON but breaks one rule: missing or non-list STATUS, a non-object entry, a
// float When, a missing Msg, a non-text Description, an empty SUMMARY list, an integer rate, a
// text temperature, a temperature too large for an integer, or a text SUMMARY.
TEST(CgminerSummary, AnswersThatFailToRead) {
    const std::vector<const char*> answers = {
        R"({})",
        R"({"STATUS":{}})",
        R"({"STATUS":[7]})",
        R"({"STATUS":[{"STATUS":"S","When":1.0,"Code":11,"Msg":"m"}]})",
        R"({"STATUS":[{"STATUS":"S","When":1,"Code":11}]})",
        R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"m","Description":5}]})",
        R"({"STATUS":[],"SUMMARY":[]})",
        R"({"STATUS":[],"SUMMARY":[{"GHS av":13500}]})",
        R"({"STATUS":[],"SUMMARY":[{"Chip Temp Min":"1","Chip Temp Max":2}]})",
        R"({"STATUS":[],"SUMMARY":[{"Chip Temp Min":1e300,"Chip Temp Max":2}]})",
        R"({"STATUS":[],"SUMMARY":"text"})",
    };
    for (const char* a : answers) {
        SCOPED_TRACE(a);
        EXPECT_THROW(CgminerSummaryDto::fromJson(parse(a)), std::exception);
    }
}

// toJson writes members in a fixed order whatever the input order was, and writes a missing
// optional member such as Description or "Device Path" as null.
TEST(CgminerStatusEntries, JsonFormsKeepKeyOrderAndNulls) {
    const auto status = CgminerRequestStatusDto::fromJson(parse(R"({"Msg":"m","Code":2,"When":1,"STATUS":"W"})"));
    EXPECT_EQ(status.toJson().dump(), R"({"STATUS":"W","When":1,"Code":2,"Msg":"m","Description":null})");

    const auto dev = CgminerDevDetailsDto::fromJson(parse(
        R"({"STATUS":[],"DEVDETAILS":[{"Model":"M","Kernel":"","Driver":"d","ID":0,"Name":"N","DEVDETAILS":3}]})"));
    EXPECT_EQ(dev.toJson().dump(),
              R"({"STATUS":[],"DEVDETAILS":[{"DEVDETAILS":3,"Name":"N","ID":0,"Driver":"d","Kernel":"","Model":"M","Device Path":null}]})");
}

// ---- "DEVDETAILS" ----

TEST(CgminerDevDetails, DriverRevealsTheFamilyAndStrictReading) {
    // The driver text is matched regardless of letter case and with trailing text allowed, as
    // "bitmicro-x" shows; unmatched drivers map to unknown.
    const std::vector<std::pair<const char*, MinerTypeEnum>> drivers = {
        {"BitMicro", MinerTypeEnum::whatsMiner}, {"bitmicro-x", MinerTypeEnum::whatsMiner},
        {"AvalonMM", MinerTypeEnum::avalon},     {"Foo", MinerTypeEnum::unknown},
    };
    for (const auto& [driver, type] : drivers) {
        SCOPED_TRACE(driver);
        Json answer = parse(R"({"STATUS":[],"DEVDETAILS":[{"DEVDETAILS":0,"Name":"SM","ID":0,"Kernel":"","Model":"M30"}]})");
        answer["DEVDETAILS"][0]["Driver"] = driver;
        const auto dto = CgminerDevDetailsDto::fromJson(answer);
        ASSERT_TRUE(dto.devdetails);
        ASSERT_EQ(dto.devdetails->size(), 1u);
        EXPECT_EQ(dto.devdetails->front().detectedType, type);
    }
    // A null DEVDETAILS gives an absent list. An object, a non-object element, a text ID or a
    // missing Model each make the whole read throw.
    EXPECT_FALSE(CgminerDevDetailsDto::fromJson(parse(R"({"STATUS":[],"DEVDETAILS":null})")).devdetails);
    for (const char* bad : {R"({"STATUS":[],"DEVDETAILS":{}})", R"({"STATUS":[],"DEVDETAILS":[1]})",
                            R"({"STATUS":[],"DEVDETAILS":[{"DEVDETAILS":0,"Name":"SM","ID":"0","Driver":"d","Kernel":"","Model":"M"}]})",
                            R"({"STATUS":[],"DEVDETAILS":[{"DEVDETAILS":0,"Name":"SM","ID":0,"Driver":"d","Kernel":""}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CgminerDevDetailsDto::fromJson(parse(bad)), std::exception);
    }
}

// ---- merging ----

TEST(CgminerMerge, NewerValuesWinAndOlderOnesStay) {
    // The older rate is normalised at construction, 95300 GH/s to 95.3 TH/s. Merging takes every
    // non-null field of newer and keeps older's fields otherwise. The fan list is replaced as a
    // whole, not merged entry by entry. The chip range given as {70, 60} prints as 60~70.
    const CgminerCommonStatsDto older({.type = QStringLiteral("old"),
                                       .firmware = QStringLiteral("fw"),
                                       .elapsed = seconds(10),
                                       .hashrateAvg = 95300.0,
                                       .hashrateUnits = HrMeasureEnum::gHs,
                                       .totalConsumption = 3000,
                                       .fans = std::vector<FanDto>{FanDto(1000), FanDto(1100)}});
    const CgminerCommonStatsDto newer({.type = QStringLiteral("new"),
                                       .elapsed = seconds(20),
                                       .chipTemp = TempRangeDto{70, 60},
                                       .fans = std::vector<FanDto>{FanDto(5000)}});
    const auto merged = older.copyNonNullsFrom(newer);
    EXPECT_EQ(merged.type(), QStringLiteral("new"));
    EXPECT_EQ(merged.firmware(), QStringLiteral("fw"));
    EXPECT_EQ(merged.elapsed(), seconds(20));
    EXPECT_DOUBLE_EQ(*merged.hashrateAvg(), 95.3);
    EXPECT_EQ(merged.hashrateUnits(), HrMeasureEnum::tHs);
    EXPECT_EQ(merged.totalConsumption(), 3000);
    EXPECT_EQ(rangeText(merged.chipTemp()), QStringLiteral("60~70"));
    EXPECT_EQ(rpms(merged.fans()), std::vector<int64_t>({5000}));
    // Merging with no record returns a copy equal to the original.
    EXPECT_EQ(older.copyNonNullsFrom(std::nullopt), older);

    // Answers: the status comes from the newer one; a missing part keeps the older part.
    const CgminerStatsDto olderAnswer({CgminerRequestStatusDto("S", 1, 70, "old")}, older);
    const CgminerStatsDto emptyAnswer({CgminerRequestStatusDto("W", 2, 70, "new")}, std::nullopt);
    // STATUS always comes from the newer answer, and the stats part falls back to whichever side
    // has one.
    const auto kept = olderAnswer.copyNonNullsFrom(emptyAnswer);
    EXPECT_EQ(kept.status.front().msg, QStringLiteral("new"));
    EXPECT_EQ(kept.stats, older);
    const auto adopted = CgminerStatsDto({}, std::nullopt).copyNonNullsFrom(olderAnswer);
    EXPECT_EQ(adopted.stats, older);
    EXPECT_EQ(emptyAnswer.copyWith(older).stats, older);
    // copyWith with no argument keeps the existing stats, while copyWith(older) sets them.
    EXPECT_EQ(olderAnswer.copyWith().stats, older);

    const CgminerSummaryDto s1({}, CgminerCommonSummaryDto(1.0, HrMeasureEnum::gHs, std::nullopt, seconds(5)));
    const CgminerSummaryDto s2({}, CgminerCommonSummaryDto(std::nullopt, std::nullopt, TempRangeDto{2, 1}));
    // Summary merging works field by field: the rate and elapsed time come from s1, and the range
    // comes from s2.
    const auto s = s1.copyNonNullsFrom(s2).summary;
    ASSERT_TRUE(s);
    EXPECT_EQ(s->hashrateAvg(), 1.0);
    EXPECT_EQ(s->elapsed(), seconds(5));
    EXPECT_EQ(rangeText(s->chipTemp()), QStringLiteral("1~2"));
}

// ---- reply decoding and repair ----

TEST(CgminerReplyDecoding, RepairCases) {
    // Each case feeds a raw reply to handleJsonConversion. Trailing NULs are removed. Glued list
    // objects get a comma, but two glued whole replies fail. A member cut after a number or inside
    // its name is dropped, because a cut-off number may be incomplete. A cut text value is closed
    // and kept. A dangling dot or comma is removed. key=value text is turned into an object, where
    // "|" does not separate anything and a repeated key keeps its first position with its last
    // value. A reply with a leading space, or an empty reply, is kept as raw_response.
    struct Case {
        const char* name;
        QString reply;
        std::optional<std::string> decoded;  // none: decoding fails
    };
    const QString status = QStringLiteral(R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summary"}])");
    const std::vector<Case> cases = {
        {"complete reply with NUL bytes", status + QStringLiteral(R"(,"STATS":[]})") + QChar(0) + QChar(0),
         R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summary"}],"STATS":[]})"},
        {"glued list elements", status + QStringLiteral(R"(,"STATS":[{"a":1}{"b":2}]})"),
         R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summary"}],"STATS":[{"a":1},{"b":2}]})"},
        {"two glued replies", status + QStringLiteral("}") + status + QStringLiteral("}"), std::nullopt},
        {"cut after a number", status + QStringLiteral(R"(,"SUMMARY":[{"GHS av":95300.0,"Elapsed":3600)"),
         R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summary"}],"SUMMARY":[{"GHS av":95300.0}]})"},
        {"cut inside a member name", status + QStringLiteral(R"(,"SUMMARY":[{"GHS av":95300.0,"Elap)"),
         R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summary"}],"SUMMARY":[{"GHS av":95300.0}]})"},
        {"cut inside a text value", QStringLiteral(R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summ)"),
         R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summ"}]})"},
        {"number followed by a dot",
         status + QStringLiteral(R"(,"SUMMARY":[{"GHS av":95300.0,"Elapsed":3600.)"),
         R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summary"}],"SUMMARY":[{"GHS av":95300.0,"Elapsed":3600}]})"},
        {"cut after a comma", status + QStringLiteral(", "),
         R"({"STATUS":[{"STATUS":"S","When":1,"Code":11,"Msg":"Summary"}]})"},
        {"plain-text form", QStringLiteral("STATUS=S,When=17,Code=11,Msg=Summary,Description=cgminer 4.11"),
         R"({"STATUS":[{"STATUS":"S","When":17,"Code":11,"Msg":"Summary","Description":"cgminer 4.11"}]})"},
        {"plain-text sections", QStringLiteral("STATUS=S,Msg=a=b|SUMMARY,Elapsed=5|"),
         R"({"STATUS":[{"STATUS":"S","Msg":"a=b|SUMMARY","Elapsed":"5|"}]})"},
        {"plain-text repeated key: first place, last value", QStringLiteral("STATUS=S,When=1,Msg=a,When=2"),
         R"({"STATUS":[{"STATUS":"S","When":2,"Msg":"a"}]})"},
        {"leading space", QStringLiteral(" ") + status + QStringLiteral("}"),
         R"({"raw_response":" {\"STATUS\":[{\"STATUS\":\"S\",\"When\":1,\"Code\":11,\"Msg\":\"Summary\"}]}"})"},
        {"empty reply", QString(), R"({"raw_response":""})"},
        {"a surplus closer", QStringLiteral(R"({"a":1}})"), std::nullopt},
        {"a lone opening brace", QStringLiteral("{"), "{}"},
    };
    // Cases with no expected output must throw; any other throw is reported as a failure carrying
    // its message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.decoded) {
            EXPECT_ANY_THROW(CgminerReplyDecoder::handleJsonConversion(c.reply));
            continue;
        }
        try {
            EXPECT_EQ(CgminerReplyDecoder::handleJsonConversion(c.reply).dump(), *c.decoded);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// tryToFixJson returns the repaired text itself. The closers are added for the open objects and
// lists, and braces inside a closed text value do not count toward the nesting.
TEST(CgminerReplyDecoding, ClosersFollowTheNesting) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral(R"({"a":[{"b":1)"), QStringLiteral(R"({"a":[{"b":1}]})")},
        {QStringLiteral(R"({"a":1,"b":[{"c":[{"d":2)"), QStringLiteral(R"({"a":1,"b":[{"c":[{"d":2}]}]})")},
        // The closers alternate from the innermost object outward, which does not
        // fit a list of plain values: such a reply stays undecodable.
        {QStringLiteral(R"({"a":[1,2)"), QStringLiteral(R"({"a":[1,2}])")},
        {QStringLiteral(R"({"a":"x}{y"}{)"), QStringLiteral(R"({"a":"x},{y"},{})")},
        {QStringLiteral(R"({"a":"{[")"), QStringLiteral(R"({"a":"{["})")},
        // A quote followed by a combining mark is no quote of its own.
        {QStringLiteral("{\"a\":\"b\"\u0301"), QStringLiteral("{\"a\":\"b\"\u0301\"}")},
    };
    for (const auto& [reply, repaired] : cases) {
        SCOPED_TRACE(reply.toStdString());
        EXPECT_EQ(CgminerReplyDecoder::tryToFixJson(reply), repaired);
    }
}
