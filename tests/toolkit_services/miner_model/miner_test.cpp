/*
 * Tests the Miner base class through FakeMiner and a bare subclass. Operations the base does not
 * provide must throw an AppException naming the address, the operation and the miner family. An
 * overridden operation must reach the fake's hook. The tests also cover construction fields, the
 * numeric address code and the JSON form of the readings. operations() pairs each operation's
 * message text with a call, and thrownAtCall turns one call's outcome into a string, so every
 * family and operation is checked against one message pattern.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/fake_miner.h"
#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/validation_exception.h"
#include "toolkit_services/models/miners/base/miner_readings_json.h"

namespace {

using Json = nlohmann::ordered_json;

// One base operation: the text its error message must contain and a call that starts it.
struct OperationCase {
    const char* text;
    std::function<void(Miner&)> call;  // calls the operation and drops its task
};

// A function-local static, built once and shared by every family in the loop below.
const std::vector<OperationCase>& operations() {
    static const std::vector<OperationCase> cases = {
        {"Statistics update", [](Miner& m) { (void)m.updateStatisticsInfo(); }},
        {"Reboot", [](Miner& m) { (void)m.reboot(); }},
        {"Restart", [](Miner& m) { (void)m.restart(); }},
        {"Start", [](Miner& m) { (void)m.start(); }},
        {"Stop", [](Miner& m) { (void)m.stop(); }},
        {"Find miner", [](Miner& m) { (void)m.toggleFindMiner(true); }},
        {"Unlock", [](Miner& m) { (void)m.unlock(UnlockMethod::passwordMethod("pw")); }},
        {"Change password", [](Miner& m) { (void)m.changePassword("a", "b"); }},
        {"Change pools",
         [](Miner& m) { (void)m.changePools({MinerPool::empty(), std::nullopt, std::nullopt}); }},
        {"Update firmware", [](Miner& m) { (void)m.updateFirmware("/tmp/none.tar", [](double) {}); }},
        {"Remove firmware", [](Miner& m) { (void)m.removeFirmware(); }},
        {"Reset autotune", [](Miner& m) { (void)m.resetAutotuneProfiles(); }},
        {"Api key authentication (add)", [](Miner& m) { (void)m.addApiKey("key", "descr"); }},
        {"Api key authentication (remove)", [](Miner& m) { (void)m.deleteApiKey("key"); }},
    };
    return cases;
}

// The message of the AppException that `call` throws at the call, or a marker text.
QString thrownAtCall(Miner& miner, const std::function<void(Miner&)>& call) {
    // The task is dropped without being awaited, so only a throw during the call itself is caught.
    // A failure that surfaced later would yield the no-exception marker instead.
    try {
        call(miner);
    } catch (const AppException& e) {
        return e.message();
    } catch (...) {
        // Other exception types yield their own marker, so the comparison fails with a readable
        // value.
        return QStringLiteral("<other exception>");
    }
    return QStringLiteral("<no exception at the call>");
}

TEST(MinerTest, BaseOperationsFailAtTheCallWithTheFamilyName) {
    // Family names as they appear in the message: unknown stays lower-case and whatsMiner reads
    // "Whats Miner".
    const std::pair<MinerTypeEnum, const char*> families[] = {
        {MinerTypeEnum::unknown, "unknown"},     {MinerTypeEnum::quorrel, "Quorrel"},
        {MinerTypeEnum::stockAntminer, "Antminer"}, {MinerTypeEnum::avalon, "Avalon"},
        {MinerTypeEnum::whatsMiner, "Whats Miner"},
    };
    for (const auto& [type, family] : families) {
        FakeMiner miner(QStringLiteral("10.0.0.7:4029"), type);
        for (const auto& op : operations()) {
            SCOPED_TRACE(std::string(family) + ": " + op.text);
            EXPECT_EQ(thrownAtCall(miner, op.call),
                      QStringLiteral("[10.0.0.7:4029]: ") + QString::fromLatin1(op.text) +
                          QStringLiteral(" is not supported for ") + QString::fromLatin1(family));
        }
    }
    FakeMiner avalon(QStringLiteral("10.0.0.7:4029"), MinerTypeEnum::avalon);
    // A spot check against the full literal text, pinning the message format without the string
    // building above.
    EXPECT_EQ(thrownAtCall(avalon, [](Miner& m) { (void)m.start(); }),
              QStringLiteral("[10.0.0.7:4029]: Start is not supported for Avalon"));
}

TEST(MinerTest, AwaitingAnOverriddenOperationReachesItsHook) {
    auto miner = FakeMiner::create(QStringLiteral("127.0.0.9"));
    // The hook answers withRestart only for exactly three pools whose second slot is empty, so
    // that answer shows the list reached the hook unchanged.
    miner->onChangePools = [](std::vector<std::optional<MinerPool>> pools) -> QCoro::Task<MinerRestartResponse> {
        co_return pools.size() == 3 && !pools[1] ? MinerRestartResponse::withRestart() : MinerRestartResponse::none();
    };
    // runTask drives the coroutine to completion, with a two-second limit.
    const auto response = test_support::runTask(
        miner->changePools({MinerPool{"u", "w", "p"}, std::nullopt, MinerPool::empty()}), std::chrono::seconds(2));
    EXPECT_EQ(response, MinerRestartResponse::withRestart());
    // Exactly one recorded call shows that awaiting changePools ran only the override.
    EXPECT_EQ(miner->calls, (std::vector<QString>{QStringLiteral("changePools")}));
}

TEST(MinerTest, ConstructionFieldsAndAddressCode) {
    const NetworkRange range(QStringLiteral("10.0.0.1-10"), QStringLiteral("rack"));
    FakeMiner withPort(QStringLiteral("10.0.0.5:4029"), MinerTypeEnum::quorrel, range);
    FakeMiner withoutPort(QStringLiteral("10.0.0.5"), MinerTypeEnum::quorrel, range);

    EXPECT_EQ(withPort.ip(), QStringLiteral("10.0.0.5:4029"));
    EXPECT_EQ(withPort.type(), MinerTypeEnum::quorrel);
    EXPECT_EQ(withPort.networkRange().query(), QStringLiteral("10.0.0.1-10"));
    EXPECT_EQ(withPort.networkRange().description(), QStringLiteral("rack"));
    EXPECT_EQ(withPort.failedUpdates, 0);
    EXPECT_FALSE(withPort.unlockAttempted);
    EXPECT_EQ(withPort.ipCode(), withoutPort.ipCode());
    EXPECT_EQ(withPort.ipCode(), (int64_t{10} << 24) + 5);

    // 255.255.255.255 does not fit a signed 32-bit number.
    EXPECT_EQ(FakeMiner(QStringLiteral("255.255.255.255"), MinerTypeEnum::unknown, range).ipCode(), 4294967295LL);

    // An octet above 255 makes the constructor throw a ValidationException.
    EXPECT_THROW(FakeMiner(QStringLiteral("10.0.0.256"), MinerTypeEnum::unknown, range), ValidationException);
}

TEST(MinerTest, BaseReadingsAreAbsentAndLocked) {
    // A subclass that overrides nothing but what it must.
    struct BareMiner : Miner {
        BareMiner() : Miner(QStringLiteral("127.0.0.1"), NetworkRange(QStringLiteral("127.0.0.1")), MinerTypeEnum::unknown) {}
    };
    BareMiner miner;
    // ordered_json keeps keys in insertion order, so comparing each key with names[i] checks the
    // order as well as the set.
    const Json json = readingsToJson(miner);
    const char* names[] = {"unlocked",  "model",      "host",     "uptime",     "hashrate",    "hashrateMeasure",
                           "platform",  "installType", "firmware", "power",      "chipTemp",    "boardTemp",
                           "fanSpeed",  "pools",      "chainState", "minerStatus", "minerPreset", "hotelFee",
                           "topPreset"};
    ASSERT_EQ(json.size(), std::size(names));
    size_t i = 0;
    for (const auto& [key, value] : json.items()) {
        EXPECT_EQ(key, names[i]);
        // In the base readings, unlocked is false rather than null; every other key is null.
        if (i == 0) {
            EXPECT_EQ(value, false);
        } else {
            EXPECT_TRUE(value.is_null()) << key;
        }
        ++i;
    }
    // Disposing a miner that never started any work must not throw.
    EXPECT_NO_THROW(miner.dispose());
}

TEST(MinerTest, ReadingsJsonCarriesEveryValue) {
    FakeMiner miner(QStringLiteral("127.0.0.2"));
    // Every reading gets a non-empty value, so each key appears in the output with its written
    // form.
    auto& r = miner.readings;
    r.unlocked = true;
    r.model = QStringLiteral("S19");
    r.host = QStringLiteral("rig-1");
    r.uptime = std::chrono::seconds(108000);
    r.hashrate = 10.0;
    r.hashrateMeasure = HrMeasureEnum::kHs;
    r.platform = QStringLiteral("aml");
    r.installType = QStringLiteral("nand");
    r.firmware = QStringLiteral("1.2.3");
    r.power = 3250;
    r.chipTemp = TempRangeDto{71, 45};
    r.boardTemp = TempRangeDto{60, 40};
    r.fanSpeed = std::vector<FanDto>{FanDto(3000), FanDto(3120)};
    r.pools = std::vector<MinerPool>{{"stratum://a", "w1", "secret"}};
    r.chainState = std::vector<ChainStateEnum>{ChainStateEnum::mining, ChainStateEnum::failure};
    r.minerStatus = MinerStateEnum::autoTuning;
    r.minerPreset = QStringLiteral("1200");
    r.hotelFee = MinerHotelFee{"stratum://fee", "fw", 2.0, true};
    r.topPreset = QStringLiteral("1400");

    // Notable forms: uptime in whole seconds (108000), hashrateMeasure as its JSON text "KH/s",
    // temperature ranges with max before min, pools without the password, and state enums as JSON
    // texts such as "auto-tuning".
    EXPECT_EQ(readingsToJson(miner).dump(),
              R"({"unlocked":true,"model":"S19","host":"rig-1","uptime":108000,"hashrate":10.0,)"
              R"("hashrateMeasure":"KH/s","platform":"aml","installType":"nand","firmware":"1.2.3","power":3250,)"
              R"("chipTemp":{"max":71,"min":45},"boardTemp":{"max":60,"min":40},)"
              R"("fanSpeed":[{"rpm":3000},{"rpm":3120}],"pools":[{"url":"stratum://a","user":"w1"}],)"
              R"("chainState":["mining","failure"],"minerStatus":"auto-tuning","minerPreset":"1200",)"
              R"("hotelFee":{"url":"stratum://fee","worker":"fw","percent":2.0,"enabled":true},"topPreset":"1400"})");
}

}  // namespace
