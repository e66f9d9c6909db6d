/*
 * Tests small miner records and their JSON forms. Temperature-range and fan parsing accept only
 * integer fields and throw std::invalid_argument otherwise. Further cases cover the auth header
 * name-value pairs, the restart-response constructors, pool and hotel-fee output with and without
 * the pool password, and the two-way tables between chain or miner states and their JSON texts.
 */
#include <gtest/gtest.h>

#include "toolkit_services/dto/miner/common/fan_dto.h"
#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/models/miners/base/auth_header.h"
#include "toolkit_services/models/miners/base/chain_state_enum.h"
#include "toolkit_services/models/miners/base/miner_hotel_fee.h"
#include "toolkit_services/models/miners/base/miner_pool.h"
#include "toolkit_services/models/miners/base/miner_restart_response.h"
#include "toolkit_services/models/miners/base/miner_state_enum.h"

namespace {

using Json = nlohmann::ordered_json;

TEST(TempRangeDtoTest, ReadsOnlyObjectsWithBothIntegerKeys) {
    // fromJson reads the two keys; toString writes min, then max, joined by "~".
    const auto good = TempRangeDto::fromJson(Json::parse(R"({"max": 71, "min": 45})"));
    EXPECT_EQ(good.max, 71);
    EXPECT_EQ(good.min, 45);
    EXPECT_EQ(good.toString(), QStringLiteral("45~71"));
    // Brace order is max then min, so {0, -5} means max 0 and min -5. The unknown "extra" key is
    // ignored.
    EXPECT_EQ(TempRangeDto::fromJson(Json::parse(R"({"min": -5, "max": 0, "extra": "x"})")),
              (TempRangeDto{0, -5}));

    // Refused: a missing key, a float even when its value is whole (71.0), a string, null, a
    // boolean, an unsigned value at the 64-bit maximum, an array and a bare number.
    const char* rejected[] = {
        R"({"max": 71})",
        R"({"min": 45})",
        R"({})",
        R"({"max": 71.0, "min": 45})",
        R"({"max": 71, "min": 45.5})",
        R"({"max": "71", "min": 45})",
        R"({"max": null, "min": 45})",
        R"({"max": true, "min": 45})",
        R"({"max": 18446744073709551615, "min": 45})",
        R"([71, 45])",
        R"(71)",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TempRangeDto::fromJson(Json::parse(text)), std::invalid_argument);
    }
}

TEST(TempRangeDtoTest, WritesMaxThenMin) {
    EXPECT_EQ((TempRangeDto{71, 45}).toJson().dump(), R"({"max":71,"min":45})");
    const TempRangeDto negative{-1, -10};
    EXPECT_EQ(negative.toString(), QStringLiteral("-10~-1"));
    // Negative bounds survive a toJson-fromJson round trip unchanged.
    EXPECT_EQ(TempRangeDto::fromJson(negative.toJson()), negative);
}

TEST(FanDtoTest, JsonRoundTripAndStrictRpm) {
    EXPECT_EQ(FanDto(3120).toJson().dump(), R"({"rpm":3120})");
    EXPECT_EQ(FanDto::fromJson(Json::parse(R"({"rpm": 3000})")).rpm, 3000);
    // rpm must be present and an integer; a fraction, a string or a non-object is refused.
    for (const char* text : {R"({})", R"({"rpm": 1.5})", R"({"rpm": "3000"})", R"([])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(FanDto::fromJson(Json::parse(text)), std::invalid_argument);
    }
}

TEST(SharedRecordsTest, ConstantsAndJsonForms) {
    // A token becomes a Bearer Authorization header, while an API key goes in x-api-key as given.
    EXPECT_EQ(AuthHeader::fromTokenString("abc").header,
              std::make_pair(QStringLiteral("Authorization"), QStringLiteral("Bearer abc")));
    EXPECT_EQ(AuthHeader::apiKey("k-1").header, std::make_pair(QStringLiteral("x-api-key"), QStringLiteral("k-1")));

    // The constructor takes (reboot required, restart required) in that order.
    EXPECT_EQ(MinerRestartResponse::none(), MinerRestartResponse(false, false));
    EXPECT_EQ(MinerRestartResponse::withReboot(), MinerRestartResponse(true, false));
    EXPECT_EQ(MinerRestartResponse::withRestart(), MinerRestartResponse(false, true));
    EXPECT_EQ(MinerRestartResponse::withReboot().toJson().dump(), R"({"rebootRequired":true,"restartRequired":false})");

    EXPECT_TRUE(MinerPool::empty().isEmpty());
    const MinerPool pool{"stratum+tcp://pool:3333", "worker.1", "x"};
    EXPECT_FALSE(pool.isEmpty());
    EXPECT_EQ(pool.toJson().dump(), R"({"url":"stratum+tcp://pool:3333","user":"worker.1","password":"x"})");
    // toJson(false) leaves out the password, the form seen in the readings JSON.
    EXPECT_EQ(pool.toJson(false).dump(), R"({"url":"stratum+tcp://pool:3333","user":"worker.1"})");

    EXPECT_EQ((MinerHotelFee{"u", "w", 2.0, true}).toJson().dump(),
              R"({"url":"u","worker":"w","percent":2.0,"enabled":true})");
}

TEST(SharedRecordsTest, StateEnumsJsonTextsInOrder) {
    // Texts are listed in enum order; the cast from i assumes the states are numbered
    // consecutively from 0.
    const char* chains[] = {"initializing", "mining", "stopped", "failure", "disconnected", "disabled", "unknown"};
    ASSERT_EQ(std::size(chains), static_cast<size_t>(kChainStateCount));
    for (int i = 0; i < kChainStateCount; ++i) {
        const auto state = static_cast<ChainStateEnum>(i);
        EXPECT_EQ(chainStateJsonText(state), QString::fromLatin1(chains[i]));
        EXPECT_EQ(chainStateFromJsonText(QString::fromLatin1(chains[i])), state);
    }
    const char* states[] = {"mining",     "initializing",  "starting", "auto-tuning",
                            "restarting", "shutting-down", "stopped",  "failure"};
    ASSERT_EQ(std::size(states), static_cast<size_t>(kMinerStateCount));
    for (int i = 0; i < kMinerStateCount; ++i) {
        const auto state = static_cast<MinerStateEnum>(i);
        EXPECT_EQ(minerStateJsonText(state), QString::fromLatin1(states[i]));
        EXPECT_EQ(minerStateFromJsonText(QString::fromLatin1(states[i])), state);
    }
    // Lookups are exact: the camelCase spelling and a capitalized text give no state.
    EXPECT_EQ(minerStateFromJsonText(QStringLiteral("autoTuning")), std::nullopt);
    EXPECT_EQ(chainStateFromJsonText(QStringLiteral("Mining")), std::nullopt);
}

}  // namespace
