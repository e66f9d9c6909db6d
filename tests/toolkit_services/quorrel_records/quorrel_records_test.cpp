/*
 * Tests the JSON readers and writers of the device record classes. Summary, status and info
 * readers are checked against fixed fixtures, and against tables of one-key mutations that must
 * either parse or throw std::invalid_argument. Each mutation copies a fixture, replaces or removes
 * one key named by a JSON pointer, and hands the result to the record's fromJson through
 * checkTable. Other tests pin the following: the exact key order of written settings bodies,
 * copyWith, hashrate unit normalisation, the cloneable-settings filter and the small answer
 * records.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/info/antminer_info_dto.h"
#include "toolkit_services/dto/miner/quorrel/responses/antminer_reboot_after_response_dto.h"
#include "toolkit_services/dto/miner/quorrel/responses/antminer_save_config_response_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_miner_hotel_fee_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_network_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_input_config_dto.h"
#include "toolkit_services/dto/miner/quorrel/status/antminer_status_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_summary_dto.h"

using nlohmann::ordered_json;
using Pointer = ordered_json::json_pointer;

namespace {

// Summary document with every field the reader requires, so a table row that breaks one key tests
// only that key's rule. hr_average is null here, the second fan has no status and the second pool
// has no pass, so these cover absent optional keys.
ordered_json summaryFixture() {
    return ordered_json::parse(R"({
      "miner": {
        "average_hashrate": 95000.5, "best_share": 1099511627776,
        "chains": [{
          "chip_statuses": {"grey": 0, "orange": 1, "red": 2},
          "chip_temp": {"max": 71, "min": 45}, "frequency": 600, "hashrate_ideal": 31.5,
          "hashrate_percentage": 99.1, "hashrate_rt": 31.2, "hr_error": 0.1, "hw_errors": 3, "id": 1,
          "pcb_temp": {"max": 60, "min": 40}, "power_consumption": 1100,
          "status": {"description": "ok", "state": "mining"}, "voltage": 1350
        }],
        "chip_temp": {"max": 71, "min": 45},
        "cooling": {"fan_duty": 60, "fan_num": 2,
                    "fans": [{"id": 0, "rpm": 6120, "status": "ok"}, {"id": 1, "rpm": 6000}],
                    "settings": {"mode": {"name": "auto"}}},
        "devfee": 0, "devfee_percent": 2.5, "found_blocks": 0, "hr_average": null,
        "hr_realtime": 94000.0, "hw_errors": 3, "hw_errors_percent": 0.01, "instant_hashrate": 94100.0,
        "miner_status": {"miner_state": "mining", "miner_state_time": 59.9},
        "miner_type": "Antminer S19", "pcb_temp": {"max": 60, "min": 40},
        "pools": [{"url": "stratum+tcp://a:3333", "user": "w1", "pass": "x", "pool_type": "UserPool"},
                  {"url": "stratum+tcp://fee:3333", "user": "fee", "pool_type": "HOTELFEE"}],
        "power_efficiency": 29.5, "power_usage": 3250.9
      }
    })");
}

// Status document whose miner_state uses a dashed label, which the reader maps to a MinerStateEnum
// value rather than keeping it as text.
ordered_json statusFixture() {
    return ordered_json::parse(R"({"miner_state": "auto-tuning", "miner_state_time": 59.9,
      "reboot_required": false, "restart_required": true, "find_miner": false, "unlocked": true})");
}

// Info document without hr_measure, so the plain fixture yields the reader's default unit.
// mem_total is larger than 32 bits, which checks that it is read as a 64-bit integer.
ordered_json infoFixture() {
    return ordered_json::parse(R"({"build_time": "2024-01-01", "fw_name": "QuorrelOS", "fw_version": "1.2.3",
      "install_type": "nand", "miner": "Antminer S19", "platform": "xil",
      "system": {"mem_buf": 1, "mem_buf_percent": 2, "mem_free": 3, "mem_free_percent": 4,
                 "mem_total": 8589934592, "file_system_version": "fs1", "miner_name": "m",
                 "network_status": {"dhcp": true, "dns": ["1.1.1.1"], "gateway": "g", "hostname": "h",
                                    "ip": "i", "mac": "AA:BB:CC:DD:EE:FF", "netmask": "n"},
                 "os": "linux", "uptime": "1 day"}})");
}

// One row of a mutation table. name labels failures through SCOPED_TRACE, pointer is a JSON
// pointer into the fixture, and accepted says whether the altered document must parse without
// throwing.
struct Mutation {
    const char* name;
    const char* pointer;
    std::optional<ordered_json> value;  // nullopt: remove the key
    bool accepted;
};

// Takes the fixture by value, so each row starts from the unaltered document. Assigning through a
// pointer creates a missing key, which is how rows add keys such as normalizedHrMeasure or
// warranty. Removal erases the last token from its parent, so that parent must already exist.
ordered_json mutated(ordered_json json, const Mutation& m) {
    const Pointer pointer(m.pointer);
    if (m.value) {
        json[pointer] = *m.value;
    } else {
        json[pointer.parent_pointer()].erase(pointer.back());
    }
    return json;
}

template <typename Dto>
void checkTable(const ordered_json& fixture, const std::vector<Mutation>& table) {
    // Rows run independently. A failing row is named by SCOPED_TRACE and does not stop the rows
    // after it.
    for (const auto& m : table) {
        SCOPED_TRACE(m.name);
        const auto json = mutated(fixture, m);
        if (m.accepted) {
            EXPECT_NO_THROW(Dto::fromJson(json));
        } else {
            // Only std::invalid_argument counts; any other exception type, or no exception, fails
            // the row.
            EXPECT_THROW(Dto::fromJson(json), std::invalid_argument);
        }
    }
}

}  // namespace

TEST(QuorrelRecordsTest, SummaryReaderRejectsBrokenRulesAnywhereInTheTree) {
    // A JSON null value. It differs from std::nullopt in a row, which removes the key.
    const ordered_json null = nullptr;
    // The rows set out these rules. Number fields accept integers, but integer fields refuse
    // fractions, 1.0 and values above the int64 range. Optional fields may be absent but not
    // mistyped. Chain state labels match exactly and are case-sensitive. An empty cooling object
    // passes, so all its keys are optional. A document with no miner object is still accepted.
    checkTable<AntminerSummaryDto>(summaryFixture(), {
        {"required number missing", "/miner/average_hashrate", std::nullopt, false},
        {"required number null", "/miner/average_hashrate", null, false},
        {"number as text", "/miner/devfee", "0", false},
        {"integer for a number", "/miner/devfee", 0, true},
        {"fraction for an integer", "/miner/hw_errors", 1.5, false},
        {"1.0 for an integer", "/miner/best_share", 1.0, false},
        {"integer beyond int64", "/miner/found_blocks", 18446744073709551615ull, false},
        {"text mistyped", "/miner/miner_type", 5, false},
        {"optional absent", "/miner/hr_realtime", std::nullopt, true},
        {"optional mistyped", "/miner/power_usage", "3250", false},
        {"chain state outside the labels", "/miner/chains/0/status/state", "overheated", false},
        {"chain state in another case", "/miner/chains/0/status/state", "Mining", false},
        {"chain optional pcb_temp absent", "/miner/chains/0/pcb_temp", std::nullopt, true},
        {"chain chip count missing", "/miner/chains/0/chip_statuses/red", std::nullopt, false},
        {"temperature not an integer", "/miner/chip_temp/max", 71.5, false},
        {"pool url missing", "/miner/pools/0/url", std::nullopt, false},
        {"pool pass absent", "/miner/pools/0/pass", std::nullopt, true},
        {"cooling empty", "/miner/cooling", ordered_json::object(), true},
        {"fan rpm mistyped", "/miner/cooling/fans/0/rpm", "6120", false},
        {"fan mode name missing", "/miner/cooling/settings/mode/name", std::nullopt, false},
        {"chains not a list", "/miner/chains", ordered_json::object(), false},
        {"miner_state_time missing", "/miner/miner_status/miner_state_time", std::nullopt, false},
        {"own unit label", "/miner/normalizedHrMeasure", "PH/s", true},
        {"own unit unknown", "/miner/normalizedHrMeasure", "PH", false},
        {"no miner object", "/miner", std::nullopt, true},
    });
}

TEST(QuorrelRecordsTest, SummaryReaderHoldsTheValues) {
    const auto dto = AntminerSummaryDto::fromJson(summaryFixture());
    ASSERT_TRUE(dto.miner);
    const auto& m = *dto.miner;
    EXPECT_EQ(m.bestShare, 1099511627776LL);
    EXPECT_DOUBLE_EQ(m.devfee, 0.0);
    EXPECT_FALSE(m.hrAverage);
    // minerStateTime is a std::chrono::seconds, so the fixture's 59.9 comes back as 59 whole
    // seconds. The status reader further down keeps the same 59.9 as a double.
    EXPECT_EQ(m.minerStatus.minerStateTime, std::chrono::seconds(59));
    EXPECT_EQ(m.minerStatus.minerState, "mining");
    ASSERT_EQ(m.chains.size(), 1u);
    // The chain's status state text "mining" becomes ChainStateEnum::mining.
    EXPECT_EQ(m.chains[0].status.state, ChainStateEnum::mining);
    ASSERT_TRUE(m.cooling.fans);
    EXPECT_EQ((*m.cooling.fans)[0].rpm, 6120);
    // The second fan has no status key in the fixture, so its status is an empty optional.
    EXPECT_EQ((*m.cooling.fans)[1].status, std::nullopt);
    ASSERT_EQ(m.pools.size(), 2u);
    // Pool classification follows pool_type: UserPool for the first pool and HOTELFEE for the
    // second.
    EXPECT_TRUE(m.pools[0].isUserPool());
    EXPECT_TRUE(m.pools[1].isHotelFee());
    EXPECT_FALSE(m.pools[1].pass);
    // The fixture has no normalizedHrMeasure key, so it stays empty until normalizeHashrateValue
    // is called.
    EXPECT_FALSE(m.normalizedHrMeasure);
    // An empty top-level object gives no miner part rather than an error.
    EXPECT_EQ(AntminerSummaryDto::fromJson(ordered_json::object()).miner, std::nullopt);
}

TEST(QuorrelRecordsTest, StatusAndInfoReaders) {
    const ordered_json null = nullptr;
    // Status labels must be the JSON spellings, such as shutting-down; the enumerator name
    // autoTuning is refused. Booleans must be real JSON booleans, not 0. An extra warranty key is
    // accepted.
    checkTable<AntminerStatusDto>(statusFixture(), {
        {"state label with dash", "/miner_state", "shutting-down", true},
        {"state enum name instead of label", "/miner_state", "autoTuning", false},
        {"boolean missing", "/unlocked", std::nullopt, false},
        {"boolean as number", "/find_miner", 0, false},
        {"optional warranty", "/warranty", "none", true},
    });
    const auto status = AntminerStatusDto::fromJson(statusFixture());
    // The fixture's auto-tuning label maps to MinerStateEnum::autoTuning.
    EXPECT_EQ(status.minerState, MinerStateEnum::autoTuning);
    EXPECT_DOUBLE_EQ(status.minerStateTime, 59.9);
    EXPECT_TRUE(status.restartRequired);

    // Unit labels must match case exactly, yet a null hr_measure is accepted like an absent one.
    // system may be left out, but when present mem_total must be an integer, network_status must
    // carry mac, and every dns entry must be text.
    checkTable<AntminerInfoDto>(infoFixture(), {
        {"unit in wrong case", "/hr_measure", "th/s", false},
        {"unit null", "/hr_measure", null, true},
        {"required text missing", "/fw_version", std::nullopt, false},
        {"system absent", "/system", std::nullopt, true},
        {"system memory as fraction", "/system/mem_total", 1.0, false},
        {"network mac missing", "/system/network_status/mac", std::nullopt, false},
        {"dns entry not a text", "/system/network_status/dns/0", 1, false},
    });
    struct Unit {
        std::optional<const char*> label;
        HrMeasureEnum expected;
    };
    // An absent hr_measure reads as tHs, and each listed label maps to its own enumerator. The
    // streamed label names the case that failed.
    for (const auto& [label, expected] : std::vector<Unit>{
             {std::nullopt, HrMeasureEnum::tHs}, {"GH/s", HrMeasureEnum::gHs}, {"KH/s", HrMeasureEnum::kHs},
             {"MSol/s", HrMeasureEnum::mSols}}) {
        auto json = infoFixture();
        // hr_measure is set only when a label is given, so the nullopt case tests the default.
        if (label) json["hr_measure"] = *label;
        EXPECT_EQ(AntminerInfoDto::fromJson(json).hrMeasure, expected) << label.value_or("(absent)");
    }
    const auto info = AntminerInfoDto::fromJson(infoFixture());
    ASSERT_TRUE(info.system);
    EXPECT_EQ(info.system->memTotal, 8589934592LL);
    EXPECT_EQ(info.system->networkStatus.mac, "AA:BB:CC:DD:EE:FF");
}

TEST(QuorrelRecordsTest, HashrateNormalisation) {
    // Each case holds the reader's inputs, the unit passed to normalizeHashrateValue, and the
    // expected value and unit after the call.
    struct Case {
        std::optional<double> hrAverage;
        double average;
        HrMeasureEnum unit;
        double value;
        HrMeasureEnum result;
    };
    // With hr_average null, hrAverage is filled from average_hashrate. Then 1500 in tHs becomes
    // 1.5 in pHs, and 95000 in gHs becomes 95.0 in tHs, one step up with a division by 1000. 1000
    // in gHs stays as it is, so only values above 1000 step up. A present hr_average of 2.5 wins
    // over average_hashrate and keeps its unit, and 3e6 in ySols is left unchanged.
    const std::vector<Case> cases = {
        {std::nullopt, 1500, HrMeasureEnum::tHs, 1.5, HrMeasureEnum::pHs},
        {2.5, 1500, HrMeasureEnum::tHs, 2.5, HrMeasureEnum::tHs},
        {std::nullopt, 95000, HrMeasureEnum::gHs, 95.0, HrMeasureEnum::tHs},
        {std::nullopt, 1000, HrMeasureEnum::gHs, 1000, HrMeasureEnum::gHs},
        {3e6, 0, HrMeasureEnum::ySols, 3e6, HrMeasureEnum::ySols},
    };
    for (const auto& c : cases) {
        // Reads the inner miner object directly with QuorrelMinerSummaryDto, without the outer
        // wrapper.
        auto json = summaryFixture()["miner"];
        json["average_hashrate"] = c.average;
        json["hr_average"] = c.hrAverage ? ordered_json(*c.hrAverage) : ordered_json(nullptr);
        auto dto = QuorrelMinerSummaryDto::fromJson(json);
        dto.normalizeHashrateValue(c.unit);
        ASSERT_TRUE(dto.hrAverage);
        EXPECT_DOUBLE_EQ(*dto.hrAverage, c.value);
        EXPECT_EQ(dto.normalizedHrMeasure, c.result);
    }
}

TEST(QuorrelRecordsTest, SettingsBodiesCarryEveryKeyInOrder) {
    // Every top-level part is written, unset ones as null, with keys in alphabetical order. The
    // same holds inside miner and inside each pool.
    AntminerInputConfigDto password;
    password.password = AntminerConfigPasswordDto{"brisk", "n3w"};
    EXPECT_EQ(password.toJson().dump(),
              R"({"layout":null,"miner":null,"network":null,"password":{"current":"brisk","pw":"n3w"},)"
              R"("regional":null,"ssh":null,"ui":null})");

    AntminerInputConfigDto pools;
    // fromBaseMinerPool places MinerPool's three values into url, user and pass, as the expected
    // text shows. A default-constructed pool writes empty strings, not nulls.
    pools.miner = AntminerMinerConfigDto{std::vector<AntminerMinerConfigPoolDto>{
        AntminerMinerConfigPoolDto::fromBaseMinerPool(MinerPool{"u1", "w1", "p1"}), AntminerMinerConfigPoolDto{}}};
    EXPECT_EQ(pools.toJson().dump(),
              R"({"layout":null,"miner":{"cooling":null,"devfee":null,"hotel_fee":null,"misc":null,)"
              R"("overclock":null,"pools":[{"pass":"p1","url":"u1","user":"w1"},{"pass":"","url":"","user":""}]},)"
              R"("network":null,"password":null,"regional":null,"ssh":null,"ui":null})");

    // Reading a pool requires pass; without it the reader throws.
    EXPECT_THROW(AntminerMinerConfigPoolDto::fromJson(ordered_json::parse(R"({"url":"u","user":"w"})")),
                 std::invalid_argument);
}

TEST(QuorrelRecordsTest, NetworkRecordRoundTripAndCopyWith) {
    const auto read = AntminerConfigNetworkDto::fromJson(ordered_json::parse(
        R"({"netmask":"255.0.0.0","ipaddress":"127.0.0.9","hostname":"h","gateway":"127.0.0.1",
            "dnsservers":["127.0.0.53"],"dhcp":false})"));
    // The writer uses its own key order, not the input's. It appends enable_network_check, which
    // is null here because the input had none.
    EXPECT_EQ(read.toJson().dump(),
              R"({"dhcp":false,"dnsservers":["127.0.0.53"],"gateway":"127.0.0.1","hostname":"h",)"
              R"("ipaddress":"127.0.0.9","netmask":"255.0.0.0","enable_network_check":null})");
    // copyWith's first argument replaces dhcp and its fourth replaces hostname; nullopt arguments
    // keep the source values. The copy writes enable_network_check as false where the source wrote
    // null.
    const auto copy = read.copyWith(true, std::nullopt, std::nullopt, QStringLiteral("h2"));
    EXPECT_EQ(copy.toJson().dump(),
              R"({"dhcp":true,"dnsservers":["127.0.0.53"],"gateway":"127.0.0.1","hostname":"h2",)"
              R"("ipaddress":"127.0.0.9","netmask":"255.0.0.0","enable_network_check":false})");
    // dhcp alone is not enough; the reader requires the other network keys as well.
    EXPECT_THROW(AntminerConfigNetworkDto::fromJson(ordered_json::parse(R"({"dhcp":true})")),
                 std::invalid_argument);
}

TEST(QuorrelRecordsTest, CloneMapKeepsOnlyCopyableScalarsAndLeavesTheSourceAlone) {
    const auto source = ordered_json::parse(R"({
      "network": {"hostname": "h"}, "password": "x", "boot": 1, "layout": {"a": 1},
      "ui": {"consts": 1}, "ssh": {"enabled": true},
      "miner": {"pools": [{"url": "u"}], "fans": [1, 2], "misc": {"x": null, "y": {}},
                "overclock": {"chains": [1], "preset": "p1", "globals": {"volt": 1350, "freq": 600}}}
    })");
    const auto before = source;
    const auto clone = AntminerCloneableSettingsMixin::createCloneableSettingsMap(source);
    // From the source, the top-level keys network, password, boot, layout and ui are dropped.
    // Under miner, pools, fans and misc are dropped, and chains is dropped under overclock. ssh,
    // the overclock preset and its globals survive in their original order.
    EXPECT_EQ(clone.dump(),
              R"({"ssh":{"enabled":true},"miner":{"overclock":{"preset":"p1","globals":{"volt":1350,"freq":600}}}})");
    // A second call gives an equal result, and the source still equals its earlier copy, so the
    // function does not alter its argument.
    EXPECT_EQ(AntminerCloneableSettingsMixin::createCloneableSettingsMap(source), clone);
    EXPECT_EQ(source, before);

    // A "miner" that is not a map ends the member removal; the tree clean still runs.
    const auto odd = ordered_json::parse(R"({"miner": "m", "password": "x", "ui": {"consts": 1, "k": 2}, "l": []})");
    // password, the ui key consts and the empty list l are removed, while the text-valued miner is
    // kept unchanged.
    EXPECT_EQ(AntminerCloneableSettingsMixin::createCloneableSettingsMap(odd).dump(), R"({"miner":"m","ui":{"k":2}})");
    // A non-object input yields an empty object.
    EXPECT_EQ(AntminerCloneableSettingsMixin::createCloneableSettingsMap(ordered_json::array()),
              ordered_json::object());
}

TEST(QuorrelRecordsTest, AnswerRecordsAndHotelFee) {
    const auto save = AntminerSaveConfigResponseDto::fromJson(
        ordered_json::parse(R"({"reboot_required": true, "restart_required": false})"));
    // rebootRequired and restartRequired are accessors here, read from the two JSON flags.
    EXPECT_TRUE(save.rebootRequired());
    EXPECT_FALSE(save.restartRequired());
    // Both flags are required; one alone throws.
    EXPECT_THROW(AntminerSaveConfigResponseDto::fromJson(ordered_json::parse(R"({"reboot_required": true})")),
                 std::invalid_argument);
    EXPECT_EQ(AntminerRebootAfterResponseDto::fromJson(ordered_json::parse(R"({"after": 5})")).after, 5);
    // after must be an integer; 5.5 is refused.
    EXPECT_THROW(AntminerRebootAfterResponseDto::fromJson(ordered_json::parse(R"({"after": 5.5})")),
                 std::invalid_argument);

    const auto fee = AntminerConfigMinerHotelFeeDto::fromJson(ordered_json::parse(
                         R"({"enable": true, "pool": {"percent": 1, "url": "u", "worker": "w"}})"))
                         .toMinerHotelFee();
    // toMinerHotelFee gives url, worker, the integer percent as 1.0 and the enable flag, in
    // MinerHotelFee's field order.
    EXPECT_EQ(fee, (MinerHotelFee{"u", "w", 1.0, true}));
    // An empty pool object is refused, so its keys are required when enable is set.
    EXPECT_THROW(AntminerConfigMinerHotelFeeDto::fromJson(ordered_json::parse(R"({"enable": true, "pool": {}})")),
                 std::invalid_argument);
}
