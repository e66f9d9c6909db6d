/*
 * Table-driven checks of the Antminer records: the strict JSON reads, the configuration JSON and
 * form body built from a configuration record, and the text checks for platform and form answers.
 * Each case runs under SCOPED_TRACE, so a failed expectation names its case. The serialised
 * outputs are compared as whole strings, so key order and encoding are checked along with the
 * values.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/antminer/antminer_conf_dto.h"
#include "toolkit_services/dto/miner/antminer/antminer_config_response_dto.h"
#include "toolkit_services/dto/miner/antminer/antminer_system_info_dto.h"
#include "toolkit_services/dto/miner/antminer/miner_type_dto.h"
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "toolkit_services/repositories/antminer/antminer_repository.h"

namespace {

using nlohmann::ordered_json;

// Parses with ordered_json, so the input's key order is kept, then reads the result through
// AntminerConfDto::fromJson. Every case text below is well-formed JSON, so only the record read
// itself can throw.
AntminerConfDto confFrom(const char* text) { return AntminerConfDto::fromJson(ordered_json::parse(text)); }

TEST(AntminerRecords, StrictReadsRejectMissingKeysAndOtherTypes) {
    struct Case {
        const char* name;
        std::function<void()> read;
        bool ok;
    };
    // The accepted cases show that unknown keys such as "x" are ignored and that "pools" is the
    // one key a conf needs. The rejected ones show that each of these fails: a missing key, a
    // number where text is expected (fan pwm 100), text where a bool is expected (fan ctrl
    // "false"), a pool without pass, and a top-level array.
    for (const auto& c : std::vector<Case>{
             {"miner type", [] { MinerTypeDto::fromJson(ordered_json::parse(R"({"miner_type":"S19","subtype":"CVCtrl_V1","fw_version":"1"})")); }, true},
             {"miner type without subtype", [] { MinerTypeDto::fromJson(ordered_json::parse(R"({"miner_type":"S19","fw_version":"1"})")); }, false},
             {"system info", [] { AntminerSystemInfoDto::fromJson(ordered_json::parse(R"({"minertype":"S19","x":1})")); }, true},
             {"system info with a number", [] { AntminerSystemInfoDto::fromJson(ordered_json::parse(R"({"minertype":19})")); }, false},
             {"config answer", [] { AntminerConfigResponseDto::fromJson(ordered_json::parse(R"({"stats":"success","code":"M000","msg":"OK!"})")); }, true},
             {"config answer without msg", [] { AntminerConfigResponseDto::fromJson(ordered_json::parse(R"({"stats":"success","code":"M000"})")); }, false},
             {"conf with pools only", [] { confFrom(R"({"pools":[]})"); }, true},
             {"conf without pools", [] { confFrom(R"({"bitmain-fan-ctrl":false})"); }, false},
             {"conf with a numeric fan pwm", [] { confFrom(R"({"pools":[],"bitmain-fan-pwm":100})"); }, false},
             {"conf with a text fan flag", [] { confFrom(R"({"pools":[],"bitmain-fan-ctrl":"false"})"); }, false},
             {"conf pool without pass", [] { confFrom(R"({"pools":[{"url":"u","user":"w"}]})"); }, false},
             {"not an object", [] { confFrom(R"([])"); }, false},
         }) {
        SCOPED_TRACE(c.name);
        if (c.ok) {
            EXPECT_NO_THROW(c.read());
        } else {
            // Only std::invalid_argument passes; any other exception type fails the case.
            EXPECT_THROW(c.read(), std::invalid_argument);
        }
    }
}

// The first case gives the mapping: bitmain-fan-ctrl becomes fan-customize-value, bitmain-fan-pwm
// becomes fan-customize-switch and bitmain-work-mode becomes miner-mode, while freq-level and freq
// lose their prefix. The api-*, use-vil, voltage, ccdelay and pwth keys are dropped, and nobeeper
// and notempoverctrl are written as false. The second case shows that an absent fan flag becomes
// false and an absent pwm becomes an empty string, while an absent mode and absent frequencies are
// left out.
TEST(AntminerRecords, ConfigurationJsonMapsTheFanFieldsAndKeepsOnlyItsKeys) {
    struct Case {
        const char* name;
        const char* conf;
        const char* json;
    };
    for (const auto& c : std::vector<Case>{
             {"every mapped key",
              R"({"pools":[{"url":"u1","user":"w1","pass":"p1"}],"api-listen":true,"api-network":false,
                  "api-groups":"A:stats","api-allow":"W:*","bitmain-use-vil":true,"bitmain-freq":"650",
                  "bitmain-fan-ctrl":true,"bitmain-fan-pwm":"80","bitmain-voltage":"1300","bitmain-ccdelay":"0",
                  "bitmain-pwth":"0","bitmain-work-mode":"1","bitmain-freq-level":"95"})",
              R"({"nobeeper":false,"notempoverctrl":false,"fan-customize-value":true,"fan-customize-switch":"80",)"
              R"("miner-mode":"1","freq-level":"95","freq":"650","pools":[{"url":"u1","user":"w1","pass":"p1"}]})"},
             {"absent values", R"({"pools":[]})",
              R"({"nobeeper":false,"notempoverctrl":false,"fan-customize-value":false,"fan-customize-switch":"","pools":[]})"},
         }) {
        SCOPED_TRACE(c.name);
        // dump() without an indent gives compact text, so this compares key order as well as
        // values.
        EXPECT_EQ(confFrom(c.conf).toJson().dump(), c.json);
    }
}

// Three url/user/pw slots always come first, filled in order and left empty past the given pools,
// and the _ant_ entries follow. Values are percent-encoded: '+' to %2B, ':' to %3A, '/' to %2F,
// space to %20, '&' to %26, and the UTF-8 bytes of ö to %C3%B6, while ~*'()! pass unchanged. The
// second case shows that an absent pwm is still sent as an empty switch and that a present
// frequency is added as _ant_freq.
TEST(AntminerRecords, FormSendsThreePoolSlotsThenTheConfigurationEntries) {
    struct Case {
        const char* name;
        const char* conf;
        const char* form;
    };
    for (const auto& c : std::vector<Case>{
             {"three pools, encoded",
              R"({"pools":[{"url":"stratum+tcp://a:3333","user":"w 1","pass":"x&y"},{"url":"b","user":"w2","pass":"~*'()!"},
                           {"url":"c","user":"wörk","pass":"z"}],
                  "bitmain-fan-ctrl":false,"bitmain-fan-pwm":"100","bitmain-work-mode":"0","bitmain-freq-level":"100"})",
              "_ant_pool1url=stratum%2Btcp%3A%2F%2Fa%3A3333&_ant_pool1user=w%201&_ant_pool1pw=x%26y"
              "&_ant_pool2url=b&_ant_pool2user=w2&_ant_pool2pw=~*'()!"
              "&_ant_pool3url=c&_ant_pool3user=w%C3%B6rk&_ant_pool3pw=z"
              "&_ant_nobeeper=false&_ant_notempoverctrl=false&_ant_fan_customize_value=false"
              "&_ant_fan_customize_switch=100&_ant_miner_mode=0&_ant_freq_level=100"},
             {"fewer pools than slots: the rest are empty",
              R"({"pools":[{"url":"a","user":"w","pass":"p"}],"bitmain-freq":"700"})",
              "_ant_pool1url=a&_ant_pool1user=w&_ant_pool1pw=p&_ant_pool2url=&_ant_pool2user=&_ant_pool2pw="
              "&_ant_pool3url=&_ant_pool3user=&_ant_pool3pw=&_ant_nobeeper=false&_ant_notempoverctrl=false"
              "&_ant_fan_customize_value=false&_ant_fan_customize_switch=&_ant_freq=700"},
             {"no pools at all", R"({"pools":[]})",
              "_ant_pool1url=&_ant_pool1user=&_ant_pool1pw=&_ant_pool2url=&_ant_pool2user=&_ant_pool2pw="
              "&_ant_pool3url=&_ant_pool3user=&_ant_pool3pw=&_ant_nobeeper=false&_ant_notempoverctrl=false"
              "&_ant_fan_customize_value=false&_ant_fan_customize_switch="},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AntminerRepository::configurationForm(confFrom(c.conf)), QByteArray(c.form));
    }
}

TEST(AntminerRecords, PlatformComesFromTheSubtypeAndTheFormAnswerNeedsTheWordOk) {
    struct Platform {
        const char* subtype;
        std::optional<QString> platform;
    };
    for (const auto& c : std::vector<Platform>{
             {"AMLCtrl_BHB", QStringLiteral("aml")},
             {"BBCtrl_BHB42601", QStringLiteral("bb")},
             {"CVCtrl_V1", QStringLiteral("cv")},
             {"xilinx_zynq7007", QStringLiteral("xil")},
             {"AMLCtrl CVCtrl", QStringLiteral("aml")},
             {"cvctrl_v1", std::nullopt},
             {"", std::nullopt},
         }) {
        // Matching is case-sensitive: a lower-case subtype and an empty one give no platform, and
        // a subtype holding two markers gives aml.
        EXPECT_EQ(Antminer::platformOf(QString::fromLatin1(c.subtype)), c.platform) << c.subtype;
    }
    struct Answer {
        const char* text;
        bool accepted;
    };
    // The answer must contain "ok" in any letter case as a whole word. "OK!", a JSON "Ok" and
    // "saved: ok" pass, but "okay" and "broken", which only contain the letters, do not.
    for (const auto& c : std::vector<Answer>{
             {"ok", true},
             {"OK!", true},
             {"{\"result\":\"Ok\"}", true},
             {"saved: ok\n", true},
             {"invalid token", false},
             {"broken", false},
             {"okay", false},
             {"", false},
         }) {
        EXPECT_EQ(Antminer::isFormAccepted(QString::fromLatin1(c.text)), c.accepted) << c.text;
    }
}

}  // namespace
