/*
 * Tests the hashrate unit enum helpers: each unit's position, display label and JSON text, the
 * lookups back from index and JSON text, scaling a value into larger units of the same family, and
 * case-insensitive parsing of labels. Cases sit in tables that loops walk with SCOPED_TRACE, so a
 * failure names its row. Normalizing is checked in both forms: the one returning a value-unit pair
 * and the one handing value and unit to two callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolkit_services/models/miners/base/hr_measure_enum.h"

namespace {

// One row of the unit table: an enum value with the display label and the JSON text expected for
// it.
struct UnitTextCase {
    HrMeasureEnum unit;
    const char* label;
    const char* json;
};

TEST(HrMeasureEnumTest, LabelsAndJsonTextsInOrder) {
    // Rows follow enum order, so a row's index is also the expected hrMeasureIndex. Label and JSON
    // text differ only in the kilo prefix: lower-case k in the label, upper-case K in JSON.
    const UnitTextCase cases[] = {
        {HrMeasureEnum::hs, "H/s", "H/s"},          {HrMeasureEnum::kHs, "kH/s", "KH/s"},
        {HrMeasureEnum::mHs, "MH/s", "MH/s"},       {HrMeasureEnum::gHs, "GH/s", "GH/s"},
        {HrMeasureEnum::tHs, "TH/s", "TH/s"},       {HrMeasureEnum::pHs, "PH/s", "PH/s"},
        {HrMeasureEnum::eHs, "EH/s", "EH/s"},       {HrMeasureEnum::zHs, "ZH/s", "ZH/s"},
        {HrMeasureEnum::yHs, "YH/s", "YH/s"},       {HrMeasureEnum::sols, "Sol/s", "Sol/s"},
        {HrMeasureEnum::kSols, "kSol/s", "KSol/s"}, {HrMeasureEnum::mSols, "MSol/s", "MSol/s"},
        {HrMeasureEnum::gSols, "GSol/s", "GSol/s"}, {HrMeasureEnum::tSols, "TSol/s", "TSol/s"},
        {HrMeasureEnum::pSols, "PSol/s", "PSol/s"}, {HrMeasureEnum::eSols, "ESol/s", "ESol/s"},
        {HrMeasureEnum::zSols, "ZSol/s", "ZSol/s"}, {HrMeasureEnum::ySols, "YSol/s", "YSol/s"},
    };
    // Ties the table to the enum: if a unit were added without a row, this count check fails
    // before the loop.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kHrMeasureCount));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(hrMeasureIndex(c.unit), static_cast<int>(i));
        EXPECT_EQ(hrMeasureLabel(c.unit), QString::fromLatin1(c.label));
        EXPECT_EQ(hrMeasureJsonText(c.unit), QString::fromLatin1(c.json));
        // Round trip: the JSON text must map back to the same unit.
        EXPECT_EQ(hrMeasureFromJsonText(QString::fromLatin1(c.json)), c.unit);
    }
    // The JSON lookup is exact, so the label spelling with lower-case k is refused here; only
    // hrMeasureTryParse ignores case.
    EXPECT_EQ(hrMeasureFromJsonText(QStringLiteral("kH/s")), std::nullopt);
    // The 18 units take indexes 0 to 17, so 18 is one past the end and -1 is below the start; both
    // give no unit.
    EXPECT_EQ(hrMeasureFromIndex(18), std::nullopt);
    EXPECT_EQ(hrMeasureFromIndex(-1), std::nullopt);
}

// One normalize row: the input value and unit, then the value and unit expected back.
struct NormalizeCase {
    double value;
    HrMeasureEnum unit;
    double expectedValue;
    HrMeasureEnum expectedUnit;
};

TEST(HrMeasureEnumTest, NormalizeScalesWithinTheFamily) {
    // Scaling divides by 1000 while the value is strictly above 1000. For example, 95300 GH/s
    // becomes 95.3 TH/s after one step and stops there. 5e30 H/s takes eight steps to reach 5e6
    // YH/s. 2000000 ZH/s stops at 2000 YH/s because YH/s is the last hash unit. Zero, negative
    // values and values at or below 1000 keep their unit.
    const NormalizeCase cases[] = {
        {95300, HrMeasureEnum::gHs, 95.3, HrMeasureEnum::tHs},
        {1000, HrMeasureEnum::gHs, 1000, HrMeasureEnum::gHs},  // strictly greater than 1000
        {1000, HrMeasureEnum::tHs, 1000, HrMeasureEnum::tHs},
        {1000.5, HrMeasureEnum::tHs, 1.0005, HrMeasureEnum::pHs},
        {2000000, HrMeasureEnum::zHs, 2000, HrMeasureEnum::yHs},
        {5e30, HrMeasureEnum::hs, 5e6, HrMeasureEnum::yHs},
        {5e30, HrMeasureEnum::sols, 5e6, HrMeasureEnum::ySols},
        {1500, HrMeasureEnum::yHs, 1500, HrMeasureEnum::yHs},  // the last hash unit does not become Sol/s
        {2500000, HrMeasureEnum::kSols, 2.5, HrMeasureEnum::gSols},
        {0, HrMeasureEnum::tHs, 0, HrMeasureEnum::tHs},
        {-5000, HrMeasureEnum::tHs, -5000, HrMeasureEnum::tHs},
        {12.5, HrMeasureEnum::mHs, 12.5, HrMeasureEnum::mHs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << hrMeasureLabel(c.unit).toStdString());
        // The unit comes first and the value second; the result unpacks as value, then unit.
        const auto [value, unit] = hrMeasureNormalize(c.unit, c.value);
        EXPECT_DOUBLE_EQ(value, c.expectedValue);
        EXPECT_EQ(unit, c.expectedUnit);
    }
}

TEST(HrMeasureEnumTest, NormalizeEndsForNonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    // For infinities and NaN, normalizing must return both the value and the starting unit
    // unchanged, whatever the family or the starting unit.
    for (HrMeasureEnum unit : {HrMeasureEnum::hs, HrMeasureEnum::tHs, HrMeasureEnum::sols}) {
        auto [value, normalizedUnit] = hrMeasureNormalize(unit, inf);
        EXPECT_EQ(value, inf);
        EXPECT_EQ(normalizedUnit, unit);

        std::tie(value, normalizedUnit) = hrMeasureNormalize(unit, -inf);
        EXPECT_EQ(value, -inf);
        EXPECT_EQ(normalizedUnit, unit);

        std::tie(value, normalizedUnit) = hrMeasureNormalize(unit, std::nan(""));
        // NaN is never equal to itself, so it is checked with isnan instead of EXPECT_EQ.
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(normalizedUnit, unit);
    }
    // The largest finite value stops at the family's last unit.
    const auto [value, unit] = hrMeasureNormalize(HrMeasureEnum::hs, std::numeric_limits<double>::max());
    EXPECT_EQ(unit, HrMeasureEnum::yHs);
    EXPECT_TRUE(std::isfinite(value));
}

TEST(HrMeasureEnumTest, NormalizeCallbacksGetValueThenUnit) {
    std::vector<std::string> order;
    double value = 0;
    std::optional<HrMeasureEnum> unit;
    // The callback form passes the scaled value to the first callback and the unit to the second;
    // order records which ran first.
    hrMeasureNormalize(
        HrMeasureEnum::gHs, 95300,
        [&](double v) {
            order.push_back("value");
            value = v;
        },
        [&](HrMeasureEnum u) {
            order.push_back("unit");
            unit = u;
        });
    EXPECT_EQ(order, (std::vector<std::string>{"value", "unit"}));
    EXPECT_DOUBLE_EQ(value, 95.3);
    EXPECT_EQ(unit, HrMeasureEnum::tHs);
}

TEST(HrMeasureEnumTest, TryParseMatchesLabelsIgnoringCase) {
    // Matching ignores case but not surrounding spaces. A missing "/s" or an empty string gives no
    // unit. Upper- and lower-case kilo both map to kHs and kSols.
    const std::pair<const char*, std::optional<HrMeasureEnum>> cases[] = {
        {"KSOL/S", HrMeasureEnum::kSols}, {"ksol/s", HrMeasureEnum::kSols}, {"KSol/s", HrMeasureEnum::kSols},
        {"KH/s", HrMeasureEnum::kHs},     {"th/s", HrMeasureEnum::tHs},     {"H/s", HrMeasureEnum::hs},
        {"YSol/s", HrMeasureEnum::ySols}, {"mh/s", HrMeasureEnum::mHs},     {"TH", std::nullopt},
        {"", std::nullopt},               {" TH/s", std::nullopt},          {"TH/s ", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(hrMeasureTryParse(QString::fromLatin1(text)), expected);
    }
}

}  // namespace
