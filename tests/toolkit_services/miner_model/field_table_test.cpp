/*
 * Checks each miner field's label and display text against a fully filled miner and a miner with
 * no readings. Further cases cover text variants: hashrate units and rounding, chain letters,
 * pools past the end of the list, fee percents, and status names. The remaining tests show that a
 * description reflects later changes to the readings, that an empty description falls back to text
 * comparison, and that doubleText formats numbers as shown.
 */
#include <gtest/gtest.h>

#include "tests/support/fake_miner.h"
#include "toolkit_services/models/miners/base/miner_fields_description_mixin.h"

namespace {

// Display text of one field, reached through the miner's field description.
QString text(const Miner& miner, MinerFieldEnum field) { return miner[field].displayValue(); }

// Gives every field a value. Only two pools are set, so the Pool 3 fields still show "no data" on
// the filled miner.
void fillAll(FakeMiner& miner) {
    auto& r = miner.readings;
    r.unlocked = true;
    r.model = QStringLiteral("S19j Pro");
    // 108000 s = 86400 (one day) + 21600 (six hours), shown as "1 days, 6:00:00".
    r.uptime = std::chrono::seconds(108000);
    r.hashrate = 95.3;
    r.hashrateMeasure = HrMeasureEnum::tHs;
    r.minerPreset = QStringLiteral("1200");
    r.topPreset = QStringLiteral("1400");
    r.minerStatus = MinerStateEnum::autoTuning;
    r.chainState = std::vector<ChainStateEnum>{ChainStateEnum::mining, ChainStateEnum::failure};
    r.platform = QStringLiteral("aml");
    r.installType = QStringLiteral("sd card");
    r.firmware = QStringLiteral("2024.1");
    r.power = 3250;
    // The display puts the second value first: {71, 45} shows as "45~71".
    r.chipTemp = TempRangeDto{71, 45};
    r.boardTemp = TempRangeDto{60, 38};
    r.fanSpeed = std::vector<FanDto>{FanDto(3000), FanDto(3120)};
    r.pools = std::vector<MinerPool>{{"stratum://one", "w.1", "x"}, {"stratum://two", "w.2", "x"}};
    r.hotelFee = MinerHotelFee{"stratum://fee", "fee.w", 2.0, true};
}

struct FieldCase {
    MinerFieldEnum field;
    const char16_t* label;
    const char16_t* filled;  // text of the filled miner
    const char16_t* bare;    // text of a miner without readings
};

// The cases are listed in allMinerFields order, which the loop checks entry by entry.
TEST(FieldTableTest, LabelsAndTextsOfEveryField) {
    const FieldCase cases[] = {
        {MinerFieldEnum::ip, u"IP", u"127.0.0.2", u"127.0.0.2"},
        {MinerFieldEnum::lockState, u"Lock state", u"Unlocked", u"Locked"},
        {MinerFieldEnum::model, u"Model", u"S19j Pro", u"no data"},
        {MinerFieldEnum::uptime, u"Uptime", u"1 days, 6:00:00", u"no data"},
        {MinerFieldEnum::hashrate, u"Hashrate", u"95.30 TH/s", u"no data"},
        {MinerFieldEnum::minerPreset, u"Preset", u"1200", u"no data"},
        {MinerFieldEnum::topPreset, u"Top Preset", u"1400", u"no data"},
        {MinerFieldEnum::minerStatus, u"Miner status", u"Auto tuning", u"no data"},
        {MinerFieldEnum::chainState, u"Chains status", u"V | X", u"no data"},
        {MinerFieldEnum::platform, u"Platform", u"Aml", u"no data"},
        {MinerFieldEnum::installType, u"Install type", u"Sd card", u"no data"},
        {MinerFieldEnum::firmware, u"Firmware", u"2024.1", u"no data"},
        {MinerFieldEnum::power, u"Power", u"3250", u"no data"},
        {MinerFieldEnum::chipTemp, u"Chip t\u02DA", u"45~71", u"no data"},
        {MinerFieldEnum::boardTemp, u"Board t\u02DA", u"38~60", u"no data"},
        {MinerFieldEnum::fanSpeed, u"FAN speed", u"3000 | 3120", u"no data"},
        {MinerFieldEnum::pool1ulr, u"Pool 1 Url", u"stratum://one", u"no data"},
        {MinerFieldEnum::pool1worker, u"Pool 1 Worker", u"w.1", u"no data"},
        {MinerFieldEnum::pool2ulr, u"Pool 2 Url", u"stratum://two", u"no data"},
        {MinerFieldEnum::pool2worker, u"Pool 2 Worker", u"w.2", u"no data"},
        {MinerFieldEnum::pool3ulr, u"Pool 3 Url", u"no data", u"no data"},
        {MinerFieldEnum::pool3worker, u"Pool 3 Worker", u"no data", u"no data"},
        {MinerFieldEnum::hotelFeeEnabled, u"Hotel Fee Status", u"enabled", u"no data"},
        {MinerFieldEnum::hotelFeeUrl, u"Hotel Fee Url", u"stratum://fee", u"no data"},
        {MinerFieldEnum::hotelFeeWorker, u"Hotel Fee Worker", u"fee.w", u"no data"},
        {MinerFieldEnum::hotelFeePercent, u"Hotel Fee Percent", u"2.0", u"no data"},
    };
    // Stops early unless each field has exactly one case.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kMinerFieldCount));

    FakeMiner filled(QStringLiteral("127.0.0.2"));
    fillAll(filled);
    // Has no readings: IP still shows the address, lock state shows "Locked", and every other
    // field shows "no data".
    FakeMiner bare(QStringLiteral("127.0.0.2"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(QString::fromUtf16(c.label).toStdString());
        EXPECT_EQ(allMinerFields()[i], c.field);
        EXPECT_EQ(getStringValue(c.field), QString::fromUtf16(c.label));
        EXPECT_EQ(filled[c.field].field(), c.field);
        EXPECT_EQ(text(filled, c.field), QString::fromUtf16(c.filled));
        // toString must match displayValue for every field.
        EXPECT_EQ(filled[c.field].toString(), QString::fromUtf16(c.filled));
        EXPECT_EQ(text(bare, c.field), QString::fromUtf16(c.bare));
    }
    // The degree sign is U+02DA (UTF-8 CB 9A), not U+00B0.
    EXPECT_EQ(getStringValue(MinerFieldEnum::chipTemp).toUtf8(), QByteArray("Chip t\xCB\x9A"));
}

TEST(FieldTableTest, ValueVariants) {
    struct Case {
        const char* name;
        std::function<void(FakeMiner::Readings&)> set;
        MinerFieldEnum field;
        const char16_t* expected;
    };
    using R = FakeMiner::Readings;
    // The rounding cases use 95.125 and 0.125, which are exact in binary, so they are true ties;
    // each rounds up to "95.13" and "0.13".
    const Case cases[] = {
        {"unit absent shows TH/s", [](R& r) { r.hashrate = 1.5; }, MinerFieldEnum::hashrate, u"1.50 TH/s"},
        {"unit absent, no value", [](R& r) { r.hashrateMeasure = HrMeasureEnum::gHs; }, MinerFieldEnum::hashrate,
         u"no data"},
        {"kilo label", [](R& r) { r.hashrate = 12; r.hashrateMeasure = HrMeasureEnum::kSols; },
         MinerFieldEnum::hashrate, u"12.00 kSol/s"},
        {"tie rounds away from zero", [](R& r) { r.hashrate = 95.125; }, MinerFieldEnum::hashrate, u"95.13 TH/s"},
        {"small tie", [](R& r) { r.hashrate = 0.125; }, MinerFieldEnum::hashrate, u"0.13 TH/s"},
        {"empty platform", [](R& r) { r.platform = QString(); }, MinerFieldEnum::platform, u""},
        {"empty chains", [](R& r) { r.chainState = std::vector<ChainStateEnum>{}; }, MinerFieldEnum::chainState, u""},
        {"every chain letter",
         [](R& r) {
             // Only initializing, mining and stopped show as V; every other state shows as X.
             r.chainState = std::vector<ChainStateEnum>{
                 ChainStateEnum::initializing, ChainStateEnum::mining,   ChainStateEnum::stopped,
                 ChainStateEnum::failure,      ChainStateEnum::disconnected, ChainStateEnum::disabled,
                 ChainStateEnum::unknown};
         },
         MinerFieldEnum::chainState, u"V | V | V | X | X | X | X"},
        {"no fans", [](R& r) { r.fanSpeed = std::vector<FanDto>{}; }, MinerFieldEnum::fanSpeed, u""},
        {"one pool only", [](R& r) { r.pools = std::vector<MinerPool>{{"a", "b", "c"}}; }, MinerFieldEnum::pool2ulr,
         u"no data"},
        {"empty pool list", [](R& r) { r.pools = std::vector<MinerPool>{}; }, MinerFieldEnum::pool1worker,
         u"no data"},
        {"fee disabled", [](R& r) { r.hotelFee = MinerHotelFee{"u", "w", 1.5, false}; },
         MinerFieldEnum::hotelFeeEnabled, u"disabled"},
        {"fee fraction", [](R& r) { r.hotelFee = MinerHotelFee{"u", "w", 1.5, false}; },
         MinerFieldEnum::hotelFeePercent, u"1.5"},
        {"fee whole hundred", [](R& r) { r.hotelFee = MinerHotelFee{"u", "w", 100, false}; },
         MinerFieldEnum::hotelFeePercent, u"100.0"},
        {"fee small", [](R& r) { r.hotelFee = MinerHotelFee{"u", "w", 0.1, false}; },
         MinerFieldEnum::hotelFeePercent, u"0.1"},
        {"uptime under a day", [](R& r) { r.uptime = std::chrono::seconds(59); }, MinerFieldEnum::uptime, u"0:00:59"},
        {"negative power", [](R& r) { r.power = -1; }, MinerFieldEnum::power, u"-1"},
        {"preset kept as text", [](R& r) { r.minerPreset = QStringLiteral("eco"); }, MinerFieldEnum::minerPreset,
         u"eco"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMiner miner(QStringLiteral("127.0.0.3"));
        c.set(miner.readings);
        EXPECT_EQ(text(miner, c.field), QString::fromUtf16(c.expected));
    }

    // Names follow the MinerStateEnum values in order, since index i is cast to the enum.
    const char16_t* statuses[] = {u"Mining",     u"Initializing",  u"Starting", u"Auto tuning",
                                  u"Restarting", u"Shutting down", u"Stopped",  u"Failure"};
    for (int i = 0; i < kMinerStateCount; ++i) {
        FakeMiner miner(QStringLiteral("127.0.0.3"));
        miner.readings.minerStatus = static_cast<MinerStateEnum>(i);
        EXPECT_EQ(text(miner, MinerFieldEnum::minerStatus), QString::fromUtf16(statuses[i]));
    }
}

// The description is held by reference, and each displayValue call reads the current readings
// instead of a copy taken earlier.
TEST(FieldTableTest, TextsFollowTheCurrentReadings) {
    FakeMiner miner(QStringLiteral("127.0.0.4"));
    const MinerFieldDescription& model = miner.description(MinerFieldEnum::model);
    EXPECT_EQ(model.displayValue(), QStringLiteral("no data"));
    miner.readings.model = QStringLiteral("A1");
    EXPECT_EQ(model.displayValue(), QStringLiteral("A1"));
    miner.readings.unlocked = true;
    EXPECT_EQ(text(miner, MinerFieldEnum::lockState), QStringLiteral("Unlocked"));
}

// An empty description has no comparison of its own, so compareTo falls back to text order.
TEST(FieldTableTest, EmptyDescription) {
    FakeMiner other(QStringLiteral("127.0.0.5"));
    other.readings.model = QStringLiteral("zeta");
    const auto empty = MinerFieldDescription::empty(MinerFieldEnum::model);
    EXPECT_EQ(empty.field(), MinerFieldEnum::model);
    EXPECT_EQ(empty.displayValue(), QStringLiteral("no data"));
    EXPECT_FALSE(empty.hasComparison());
    // By text: "no data" sorts before "zeta".
    EXPECT_LT(empty.compareTo(other), 0);
}

// Whole values keep one decimal ("2.0"), fractions print in short form ("0.1"), and 1e21 switches
// to exponent notation.
TEST(FieldTableTest, DoubleText) {
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"}, {1.5, "1.5"}, {0.0, "0.0"}, {-3.0, "-3.0"}, {0.1, "0.1"}, {123456.789, "123456.789"},
        {1e21, "1e+21"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(MinerFieldsDescriptionMixin::doubleText(value), QString::fromLatin1(expected)) << value;
    }
}

}  // namespace
