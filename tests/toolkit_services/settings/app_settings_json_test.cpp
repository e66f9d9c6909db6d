/*
 * Tests how AppSettings and its parts convert to and from JSON. The defaults must write a fixed
 * four-space-indented file and read back equal, and partial documents fill missing parts with each
 * part's defaults, except unlock. Some fields are read leniently, taking defaults or keeping
 * absence, while wrong types, unknown labels and non-integers throw std::invalid_argument.
 * copyWith and the miner-type text conversions are also checked.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "toolkit_services/models/settings/app_settings.h"

namespace {

using Json = nlohmann::ordered_json;

// The default settings file, with the log folder as a placeholder.
const char* kDefaultFile = R"({
    "timeouts": {
        "detectConnection": 10.0,
        "updateConnection": 30.0,
        "sendFile": 500.0,
        "send": 120.0,
        "receive": 15.0
    },
    "unlock": {
        "minersUnlock": {
            "quorrel": {
                "type": "password",
                "password": "brisk",
                "login": null
            },
            "stockAntminer": {
                "type": "loginPassword",
                "password": "tulk",
                "login": "tulk"
            },
            "avalon": {
                "type": "loginPassword",
                "password": "tulk",
                "login": "tulk"
            },
            "whatsMiner": {
                "type": "loginPassword",
                "password": "brisk",
                "login": "brisk"
            }
        },
        "skipUnknown": true,
        "restoreCvitekFirmware": true
    },
    "isolates": {
        "isolatesNumber": 2,
        "isolateTaskTimeout": 550.0,
        "parallelTaskCount": 256
    },
    "notifications": {
        "autoHideTimeouts": {
            "information": 5.0,
            "success": 5.0,
            "warning": 5.0,
            "error": 5.0
        }
    },
    "minersService": {
        "statisticsRefreshTime": 30.0,
        "rediscoveryIterations": 5
    },
    "logging": {
        "memoryLogsLimit": 256,
        "fileLoggingLevel": "off",
        "logFilesPath": LOG_FOLDER,
        "memoryLoggingLevel": "off"
    }
})";

// Replaces LOG_FOLDER with the default log path, written through Json so it is quoted and escaped,
// because the path comes from AppSettings::defaults() rather than from the literal.
std::string defaultFile() {
    std::string text = kDefaultFile;
    const std::string placeholder = "LOG_FOLDER";
    text.replace(text.find(placeholder), placeholder.size(),
                 Json(AppSettings::defaults().logging.logFilesPath.toStdString()).dump());
    return text;
}

// Parses the text and reads it through AppSettings::fromJson.
AppSettings read(const char* text) { return AppSettings::fromJson(Json::parse(text)); }

}  // namespace

TEST(AppSettingsJson, DefaultsWriteTheDefaultFileAndReadBack) {
    // dump(4) must match the file text exactly, including key order and doubles written as 10.0
    // rather than 10.
    const std::string written = AppSettings::defaults().toJson().dump(4);
    EXPECT_EQ(written, defaultFile());
    const AppSettings back = AppSettings::fromJson(Json::parse(written));
    EXPECT_EQ(back, AppSettings::defaults());
    // Writing the read-back settings again gives the same text, so a round trip loses nothing.
    EXPECT_EQ(back.toJson().dump(4), written);
    EXPECT_FALSE(AppSettings::defaults().logging.logFilesPath.isEmpty());
}

TEST(AppSettingsJson, EmptyObjectGivesDefaultPartsWithoutUnlock) {
    const AppSettings s = read("{}");
    // A missing unlock part stays unset instead of taking a default. The other parts take their
    // defaults.
    EXPECT_FALSE(s.unlock.has_value());
    EXPECT_EQ(s.timeouts, NetworkTimeoutSettings::defaults());
    EXPECT_EQ(s.isolates, IsolateSettings::defaults());
    EXPECT_EQ(s.notifications, NotificationSettings::defaults());
    EXPECT_EQ(s.minersService, MinersServiceSettings::defaults());
    EXPECT_EQ(s.logging, LoggingSettings::defaults());
    // A default-constructed AppSettings equals this read of {}, so it has no unlock part, unlike
    // defaults().
    EXPECT_EQ(s, AppSettings{});
    // Null parts read like absent ones.
    EXPECT_EQ(read(R"({"timeouts":null,"unlock":null,"isolates":null,"notifications":null,
                       "minersService":null,"logging":null})"),
              s);
}

TEST(AppSettingsJson, TimeoutsKeepAbsentFields) {
    // Unlike logging and isolates, timeouts keep absent fields empty rather than filling them from
    // defaults, and write them back as null. The unset unlock part also writes as null.
    const AppSettings s = read(R"({"timeouts":{"send":60}})");
    EXPECT_EQ(s.timeouts, (NetworkTimeoutSettings{std::nullopt, std::nullopt, std::nullopt, 60.0, std::nullopt}));
    EXPECT_EQ(s.toJson()["timeouts"].dump(),
              R"({"detectConnection":null,"updateConnection":null,"sendFile":null,"send":60.0,"receive":null})");
    EXPECT_TRUE(s.toJson()["unlock"].is_null());
}

TEST(AppSettingsJson, LenientReads) {
    // autoHideTimeouts holding one type gives a one-entry map.
    const auto n = read(R"({"notifications":{"autoHideTimeouts":{"error":3}}})").notifications;
    ASSERT_EQ(n.autoHideTimeouts.size(), 1u);
    EXPECT_EQ(n.autoHideTimeouts.at(NotificationTypeEnum::error), 3.0);
    // Only the listed type is written back, and the integer 3 comes out as 3.0.
    EXPECT_EQ(n.toJson().dump(), R"({"autoHideTimeouts":{"error":3.0}})");
    // Listed types keep the file's order.
    const auto order = read(R"({"notifications":{"autoHideTimeouts":{"warning":1,"information":2}}})")
                           .notifications.autoHideTimeouts;
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order.begin()->first, NotificationTypeEnum::warning);

    // Logging fills absent and null fields from LoggingSettings defaults, so a null
    // memoryLogsLimit gives 256.
    const auto logging = read(R"({"logging":{"fileLoggingLevel":"verbose","memoryLogsLimit":null}})").logging;
    EXPECT_EQ(logging.fileLoggingLevel, LogLevel::verbose);
    EXPECT_EQ(logging.memoryLogsLimit, 256);
    EXPECT_EQ(logging.logFilesPath, LoggingSettings::defaults().logFilesPath);
    EXPECT_EQ(logging.memoryLoggingLevel, LogLevel::off);

    // Unknown is a valid miner-type key, and a null entry for it is kept as an empty method.
    // Entries follow the file's order. A null skipUnknown and a missing restoreCvitekFirmware both
    // stay empty.
    const auto unlock = read(R"({"unlock":{"minersUnlock":{"unknown":null,
        "avalon":{"type":"apiKey","password":"k"}},"skipUnknown":null}})").unlock;
    ASSERT_TRUE(unlock.has_value());
    ASSERT_EQ(unlock->minersUnlock.size(), 2u);
    EXPECT_EQ(unlock->minersUnlock.begin()->first, MinerTypeEnum::unknown);
    EXPECT_FALSE(unlock->minersUnlock.at(MinerTypeEnum::unknown).has_value());
    EXPECT_EQ(unlock->minersUnlock.at(MinerTypeEnum::avalon),
              (UnlockMethod{UnlockTypeEnum::apiKey, QStringLiteral("k"), std::nullopt}));
    EXPECT_FALSE(unlock->skipUnknown.has_value());
    EXPECT_FALSE(unlock->restoreCvitekFirmware.has_value());

    // The missing parallelTaskCount takes its default of 256, and the integer 60 is accepted for
    // the double timeout.
    const auto isolates = read(R"({"isolates":{"isolatesNumber":4,"isolateTaskTimeout":60}})").isolates;
    EXPECT_EQ(isolates, (IsolateSettings{4, 60.0, 256}));
    EXPECT_EQ(isolates.toJson().dump(), R"({"isolatesNumber":4,"isolateTaskTimeout":60.0,"parallelTaskCount":256})");

    // A refresh time of zero is accepted, and the missing rediscoveryIterations falls back to 5.
    const auto miners = read(R"({"minersService":{"statisticsRefreshTime":0}})").minersService;
    EXPECT_EQ(miners, (MinersServiceSettings{0.0, 5}));
}

TEST(AppSettingsJson, StrictReadsFail) {
    // Each entry breaks one rule. The cases are a non-array-safe root, an unknown miner or
    // notification type, unlock without minersUnlock, and containers of the wrong kind. Others are
    // a method without a type or with an unknown type, mistyped values, unknown log-level labels,
    // non-integer or out-of-range integers, and a null timeout.
    const std::vector<const char*> bad = {
        R"([])",
        R"({"unlock":{"minersUnlock":{"bogus":null}}})",
        R"({"unlock":{"skipUnknown":true}})",
        R"({"unlock":{"minersUnlock":[]}})",
        R"({"unlock":"yes"})",
        R"({"unlock":{"minersUnlock":{"quorrel":{"password":"brisk"}}}})",
        R"({"unlock":{"minersUnlock":{"quorrel":{"type":"pin"}}}})",
        R"({"unlock":{"minersUnlock":{"quorrel":{"type":"password","password":5}}}})",
        R"({"unlock":{"minersUnlock":{},"skipUnknown":"no"}})",
        R"({"logging":{"fileLoggingLevel":"loud"}})",
        R"({"logging":{"memoryLoggingLevel":3}})",
        R"({"logging":{"memoryLogsLimit":1.5}})",
        R"({"isolates":{"isolatesNumber":"2"}})",
        R"({"isolates":{"isolatesNumber":2.0}})",
        R"({"isolates":{"parallelTaskCount":18446744073709551615}})",
        R"({"isolates":{"isolateTaskTimeout":"550"}})",
        R"({"minersService":{"rediscoveryIterations":5.5}})",
        R"({"notifications":{"autoHideTimeouts":{"fatal":1}}})",
        R"({"notifications":{"autoHideTimeouts":{"error":"1"}}})",
        R"({"notifications":{"autoHideTimeouts":{"error":null}}})",
        R"({"timeouts":{"send":"60"}})",
        R"({"timeouts":[1]})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(read(text), std::invalid_argument) << text;
    }
    // The error for an unknown miner type names the offending key in its message.
    try {
        read(R"({"unlock":{"minersUnlock":{"bogus":null}}})");
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("bogus"), std::string::npos) << e.what();
    }
}

TEST(AppSettingsJson, CopyWithReplacesOnlyTheGivenParts) {
    const AppSettings& d = AppSettings::defaults();
    // copyWith arguments map in order to memoryLogsLimit, fileLoggingLevel, logFilesPath and
    // memoryLoggingLevel; nullopt keeps the old value.
    const auto logging = d.logging.copyWith(std::nullopt, LogLevel::trace, QStringLiteral("/tmp/x"));
    // The third argument replaces isolates and the sixth replaces logging; the others keep the
    // default parts.
    const AppSettings copy = d.copyWith(std::nullopt, std::nullopt, IsolateSettings{3, 10.0, 0},
                                        std::nullopt, std::nullopt, logging);
    EXPECT_EQ(copy.timeouts, d.timeouts);
    EXPECT_EQ(copy.unlock, d.unlock);
    EXPECT_EQ(copy.isolates, (IsolateSettings{3, 10.0, 0}));
    EXPECT_EQ(copy.logging, (LoggingSettings{256, LogLevel::trace, QStringLiteral("/tmp/x"), LogLevel::off}));
    // defaults() is not changed by copyWith, and its isolates equal a default-constructed
    // IsolateSettings.
    EXPECT_EQ(d.isolates, IsolateSettings{});

    // Only skipUnknown changes; minersUnlock keeps all four default entries.
    const auto unlock = d.unlock->copyWith(false);
    EXPECT_EQ(unlock.skipUnknown, false);
    EXPECT_EQ(unlock.restoreCvitekFirmware, true);
    EXPECT_EQ(unlock.minersUnlock.size(), 4u);
    EXPECT_NE(unlock, *d.unlock);
    // The fourth timeouts argument is send.
    EXPECT_EQ(d.timeouts.copyWith(std::nullopt, std::nullopt, std::nullopt, 60.0).send, 60.0);
}

TEST(MinerTypeEnumTexts, JsonDisplayAndTextForms) {
    // Each miner type has three spellings. The JSON name is reversed by minerTypeFromJson, the
    // display text comes from getStringValue, and the enum-style text is the JSON name prefixed
    // with MinerTypeEnum.
    const std::vector<std::tuple<MinerTypeEnum, const char*, const char*>> table = {
        {MinerTypeEnum::unknown, "unknown", "unknown"},
        {MinerTypeEnum::quorrel, "quorrel", "Quorrel"},
        {MinerTypeEnum::stockAntminer, "stockAntminer", "Antminer"},
        {MinerTypeEnum::avalon, "avalon", "Avalon"},
        {MinerTypeEnum::whatsMiner, "whatsMiner", "Whats Miner"},
    };
    for (const auto& [type, json, display] : table) {
        EXPECT_EQ(minerTypeJsonName(type), QString::fromLatin1(json));
        EXPECT_EQ(minerTypeFromJson(QString::fromLatin1(json)), type);
        EXPECT_EQ(getStringValue(type), QString::fromLatin1(display));
        EXPECT_EQ(minerTypeToString(type), QStringLiteral("MinerTypeEnum.") + QString::fromLatin1(json));
    }
    // Display texts are not accepted as JSON names and give no type.
    EXPECT_EQ(minerTypeFromJson(QStringLiteral("Antminer")), std::nullopt);
}
