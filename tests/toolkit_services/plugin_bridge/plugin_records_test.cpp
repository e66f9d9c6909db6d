/*
 * Unit tests, with no threads and no library, for the values that cross the plug-in boundary. They
 * cover the forced-model enum with its wire and display texts, the JSON parameter the
 * install-firmware task builds for each attempt, and the restore parameter with its call time-out.
 * They also cover the parsing and printing of plug-in events, and how plug-in log records map
 * level names and filter by level. Each test builds its values directly and compares exact texts,
 * so key order, escaping and number formatting are all part of what is checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task_param.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/plugin_log_records.h"
#include "toolkit_services/plugin_support/ffi_event.h"
#include "toolkit_services/plugin_support/restore_cvitek_firmware_param.h"

namespace {

using nlohmann::ordered_json;

// Every model's wire text maps back to the same model, and all 22 wire texts are distinct. The
// lookup is case sensitive: "S19-88" fails, while the front model's wire text is "s19-88". Display
// texts keep their own casing, as "s19(126)" shows.
TEST(InstallFwForceModelEnumTest, TwentyTwoModelsWithTheirTexts) {
    const auto& models = installFwForceModels();
    ASSERT_EQ(models.size(), 22u);
    EXPECT_EQ(installFwForceModelWireText(models.front()), QStringLiteral("s19-88"));
    EXPECT_EQ(installFwForceModelDisplayText(models.front()), QStringLiteral("Antminer S19(88)"));
    EXPECT_EQ(installFwForceModelDisplayText(InstallFwForceModelEnum::s19_126), QStringLiteral("Antminer s19(126)"));
    EXPECT_EQ(installFwForceModelWireText(InstallFwForceModelEnum::s19proPlusHydro),
              QStringLiteral("s19pro-plus-hydro"));
    EXPECT_EQ(installFwForceModelWireText(InstallFwForceModelEnum::s19proA), QStringLiteral("s19pro-a"));
    EXPECT_EQ(installFwForceModelWireText(models.back()), QStringLiteral("l7"));
    EXPECT_EQ(installFwForceModelDisplayText(models.back()), QStringLiteral("Antminer L7"));
    EXPECT_EQ(installFwForceModelToString(InstallFwForceModelEnum::s19jProPlus),
              QStringLiteral("InstallFwForceModelEnum.s19jProPlus"));
    std::set<QString> wires;
    for (auto model : models) {
        wires.insert(installFwForceModelWireText(model));
        EXPECT_EQ(installFwForceModelFromWireText(installFwForceModelWireText(model)), model);
    }
    EXPECT_EQ(wires.size(), 22u);
    EXPECT_FALSE(installFwForceModelFromWireText(QStringLiteral("S19-88")));
}

// The directory holds a backslash and quotes so that the JSON text shows how they are escaped. The
// port is not 22, so the test can see that it is passed through.
InstallFirmwareTaskParam sampleParam() {
    InstallFirmwareTaskParam param;
    param.sshPort = 2222;
    param.firmwaresDirectory = QStringLiteral("C:\\fw \"new\"");
    param.firmwareName = QStringLiteral("quorrel");
    param.firmwareVersion = QStringLiteral("1.2");
    return param;
}

// Key order, the address without its port, the attempt's time-outs.
TEST(InstallFirmwareTaskParamTest, FfiParamPerAttempt) {
    const auto param = sampleParam();
    struct Case {
        int attempt;
        double connection;
        double install;
    };
    // With no range and no app settings, the time-outs grow with the attempt by 30 and 240
    // seconds: attempt 3 gives 90 and 720.
    for (const Case c : {Case{1, 30, 240}, Case{2, 60, 480}, Case{3, 90, 720}}) {
        SCOPED_TRACE(c.attempt);
        // The ":8080" part of the address is dropped from the "ip" field.
        const auto ffi = param.toFfiParam(QStringLiteral("10.0.0.9:8080"), c.attempt, {std::nullopt, std::nullopt});
        const auto text = ffi.toJsonText();
        // The expected text fixes the key order and shows forceModel as null when no model is set.
        // The time-outs are printed the way ordered_json dumps the same doubles, so the number
        // format matches the library's own.
        EXPECT_EQ(text, std::string(R"({"ip":"10.0.0.9","sshPort":2222,"firmwaresDirectory":"C:\\fw \"new\"",)") +
                            R"("firmwareName":"quorrel","firmwareVersion":"1.2","forceModel":null,)" +
                            R"("connectionTimeoutSec":)" + ordered_json(c.connection).dump() +
                            R"(,"installFwTimeoutSec":)" + ordered_json(c.install).dump() + "}");
    }
}

// At attempt 2 the connection time-out follows range.send (10), not app.send (99). The install
// time-out comes out at 40 instead of the 480 that the default case gives for attempt 2.
TEST(InstallFirmwareTaskParamTest, TimeoutsComeFromTheRangeThenTheSettings) {
    auto param = sampleParam();
    param.forceModel = InstallFwForceModelEnum::s19xpHydro;
    NetworkTimeoutSettings range;
    range.send = 10.0;
    NetworkTimeoutSettings app;
    app.updateConnection = 5.0;
    app.send = 99.0;
    const auto ffi = param.toFfiParam(QStringLiteral("10.0.0.9"), 2, {range, app});
    const auto json = ffi.toJson();
    EXPECT_EQ(json["ip"], "10.0.0.9");
    // A forced model is written as its wire text.
    EXPECT_EQ(json["forceModel"], "s19xp-hydro");
    EXPECT_DOUBLE_EQ(json["connectionTimeoutSec"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(json["installFwTimeoutSec"].get<double>(), 40.0);
}

// The port is checked in toFfiParam, not when the field is set. 1 << 40 checks that a value far
// past 16 bits is rejected rather than cut down into range. The message quotes the port as given.
TEST(InstallFirmwareTaskParamTest, SshPortOutsideItsRangeFails) {
    for (std::int64_t port : {std::int64_t{0}, std::int64_t{-22}, std::int64_t{65536}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(port);
        auto param = sampleParam();
        param.sshPort = port;
        try {
            param.toFfiParam(QStringLiteral("10.0.0.9"), 1, {});
            ADD_FAILURE() << "no error";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("SSH port %1 is not valid: it must be from 1 to 65535").arg(port));
        }
    }
    // Both ends of the range are accepted and passed through unchanged.
    for (std::int64_t port : {1, 65535}) {
        auto param = sampleParam();
        param.sshPort = port;
        EXPECT_EQ(param.toFfiParam(QStringLiteral("10.0.0.9"), 1, {}).sshPort, port);
    }
}

// Unlike the install parameter, the restore parameter keeps the port in "ip", defaults sshPort to
// 22 and prints its time-outs as doubles. With 30 + 240 = 270 seconds, the call time-out is the
// 550 floor; with 90 + 720, it is their sum, 810.
TEST(MinerHandlerParamTest, RestoreParamAndCallTimeout) {
    RestoreCvitekFirmwareParam param;
    param.ip = QStringLiteral("10.0.0.9:8080");
    param.connectionTimeoutSec = 30;
    param.installFwTimeoutSec = 240;
    EXPECT_EQ(param.toJsonText(),
              R"({"ip":"10.0.0.9:8080","sshPort":22,"connectionTimeoutSec":30.0,"installFwTimeoutSec":240.0})");
    // Never shorter than the call's own time-outs, nor than the floor.
    EXPECT_EQ(param.callTimeout(std::chrono::seconds(550)), std::chrono::seconds(550));
    param.connectionTimeoutSec = 90;
    param.installFwTimeoutSec = 720;
    EXPECT_EQ(param.callTimeout(std::chrono::seconds(550)), std::chrono::seconds(810));
}

// An integer progress of 1 is read as 1.0, and 7.5 is clamped to 1.0. An unknown event kind gives
// nullopt rather than an exception.
TEST(FfiEventTest, EventsByTheirKind) {
    struct Case {
        const char* text;
        std::optional<FfiEvent> event;
    };
    const Case cases[] = {
        {R"({"event":"log","message":{"message":"hi","logLevel":"Debug"}})", FfiEvent(LogEvent{"hi", "Debug"})},
        {R"({"event":"progress","message":0.4})", FfiEvent(ProgressEvent{0.4})},
        {R"({"event":"progress","message":1})", FfiEvent(ProgressEvent{1.0})},
        {R"({"event":"progress","message":7.5})", FfiEvent(ProgressEvent{1.0})},
        {R"({"event":"result","message":{"isOk":false,"message":"no"}})", FfiEvent(ResultEvent{false, "no"})},
        {R"({"event":"other","message":1})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FfiEvent::parse(c.text), c.event);
    }
}

// Each text fails a different shape check: not JSON, not an object, no event or a non-string one,
// a missing or flat log message, a missing logLevel, a non-numeric progress, a non-boolean isOk,
// or a result without its message.
TEST(FfiEventTest, MalformedEventsFail) {
    for (const char* text : {"not json", "[1]", R"({"message":1})", R"({"event":3})", R"({"event":"log"})",
                             R"({"event":"log","message":"flat"})", R"({"event":"log","message":{"message":"m"}})",
                             R"({"event":"progress","message":"x"})", R"({"event":"result","message":{"isOk":"yes"}})",
                             R"({"event":"result","message":{"isOk":true}})"}) {
        SCOPED_TRACE(text);
        EXPECT_ANY_THROW(FfiEvent::parse(text));
    }
}

// A log event prints flat, with message and logLevel at the top level, while parse reads them from
// a nested "message" object.
TEST(FfiEventTest, TextForms) {
    EXPECT_EQ(FfiEvent(LogEvent{"m", "info"}).toJson().dump(), R"({"event":"log","message":"m","logLevel":"info"})");
    EXPECT_EQ(FfiEvent(ProgressEvent{0.5}).toJson().dump(), R"({"event":"progress","message":0.5})");
    EXPECT_EQ(FfiEvent(ResultEvent{true, "done"}).toJson().dump(),
              R"({"event":"result","message":{"isOk":true,"message":"done"}})");
}

// Names are matched in any case, and an unknown or empty name falls back to trace.
TEST(PluginLogRecordsTest, LevelsByNameInAnyCase) {
    struct Case {
        const char* name;
        LogLevel level;
    };
    for (const Case c : {Case{"Debug", LogLevel::debug}, Case{"WARNING", LogLevel::warning}, Case{"info", LogLevel::info},
                         Case{"wTf", LogLevel::wtf}, Case{"chatty", LogLevel::trace}, Case{"", LogLevel::trace},
                         Case{"Off", LogLevel::off}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PluginLogRecords::levelOf(QString::fromLatin1(c.name)), c.level);
    }
}

// Info and above are always kept; below info only from the memory level on.
TEST(PluginLogRecordsTest, DropsRecordsBelowTheLowerOfMemoryLevelAndInfo) {
    struct Case {
        LogLevel memory;
        std::vector<QString> kept;
    };
    const Case cases[] = {
        {LogLevel::off, {"[INFO] i", "[ERROR] e"}},
        {LogLevel::error, {"[INFO] i", "[ERROR] e"}},
        {LogLevel::debug, {"[DEBUG] d", "[INFO] i", "[ERROR] e"}},
        {LogLevel::all, {"[TRACE] t", "[TRACE] c", "[DEBUG] d", "[INFO] i", "[ERROR] e"}},
    };
    // Records are kept per iteration index (3 here), and each text is prefixed with the
    // upper-cased level it mapped to, so "chatty" shows as TRACE. Memory levels off and error
    // still keep info and error records, while all keeps every record.
    for (const auto& c : cases) {
        SCOPED_TRACE(logLevelName(c.memory).toStdString());
        PluginLogRecords records(c.memory);
        records.add(3, "t", "trace", "Install firmware", std::nullopt);
        records.add(3, "c", "chatty", "Install firmware", std::nullopt);
        records.add(3, "d", "DEBUG", "Install firmware", std::nullopt);
        records.add(3, "i", "Info", "Install firmware", std::nullopt);
        records.add(3, "e", "error", "Install firmware", std::nullopt);
        std::vector<QString> texts;
        for (const auto& record : records.recordsOf(3)) texts.push_back(record.text);
        EXPECT_EQ(texts, c.kept);
        EXPECT_TRUE(records.recordsOf(0).empty());
    }
}

}  // namespace
