/*
 * Tests the firmware install task, which calls install_firmware in a plug-in library. A scenario
 * file tells the test plug-in what each call does for each IP ("*" for any): which events to send,
 * what to return, and which release file to wait for. The helpers build a task over fake miners
 * with a shared install parameter, then either start it in the background or run it to the end.
 * They read back the task's per-miner log records and error texts. The fixture's endedCalls,
 * startedCalls and memoryLines report what the plug-in did and what was logged.
 */
#include "tests/toolkit_services/plugin_bridge/plugin_bridge_test_support.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "tests/support/fake_miner.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/plugin_support/rust_ffi_plugin_bindings.h"

namespace plugin_test {
namespace {

// Builds the result JSON that a plug-in call returns: an object whose "message" holds the isOk
// flag and the message text.
json result(bool isOk, const std::string& message) { return {{"message", {{"isOk", isOk}, {"message", message}}}}; }

// Builds a log event as the plug-in sends it. The level is passed as given, so tests can send
// mixed-case or unknown levels.
json logEvent(const std::string& message, const std::string& level) {
    return {{"event", {{"event", "log"}, {"message", {{"message", message}, {"logLevel", level}}}}}};
}

// The parameter every test uses unless it passes its own, as the SSH port test does.
InstallFirmwareTaskParam installParam() {
    InstallFirmwareTaskParam param;
    param.sshPort = 22;
    param.firmwaresDirectory = QStringLiteral("/srv/firmware");
    param.firmwareName = QStringLiteral("quorrel");
    param.firmwareVersion = QStringLiteral("2.0");
    return param;
}

// Each IP gets a FakeMiner. threads sets the task's parallel limit, which is 3 unless a test gives
// another value.
std::shared_ptr<InstallFirmwareTask> installTask(const std::vector<QString>& ips, int threads = 3,
                                                 InstallFirmwareTaskParam param = installParam()) {
    MinersMap miners;
    for (const auto& ip : ips) miners.insert({ip, FakeMiner::create(ip)});
    return TaskBase::create<InstallFirmwareTask>(std::move(miners), std::move(param), threads);
}

// A start() left running while the test goes on.
struct Running {
    bool done = false;
    std::exception_ptr error;
};

// Any exception from start is kept in running->error. done is set only after start has ended,
// either way, so a test that spins on done then sees the final error state.
QCoro::Task<void> runInto(std::shared_ptr<InstallFirmwareTask> task, std::shared_ptr<Running> running) {
    try {
        co_await task->start();
    } catch (...) {
        running->error = std::current_exception();
    }
    running->done = true;
}

// The returned Running is shared with the coroutine, which fills it in when start ends. Tests poll
// done with spinUntil.
std::shared_ptr<Running> startInBackground(const std::shared_ptr<InstallFirmwareTask>& task) {
    auto running = std::make_shared<Running>();
    auto coroutine = runInto(task, running);
    return running;
}

// Texts of the log records the task holds for the miner at the given index, in record order.
std::vector<QString> recordTexts(const InstallFirmwareTask& task, int index) {
    std::vector<QString> texts;
    for (const auto& record : task.logRecords().recordsOf(index)) texts.push_back(record.text);
    return texts;
}

QString errorOf(const InstallFirmwareTask& task, const QString& ip) { return errorText(task.getErrorForIp(ip)); }

using InstallFirmwareTaskTest = PluginBridgeTest;

// A first failure is retried silently with longer time-outs.
TEST_F(InstallFirmwareTaskTest, FirstAttemptFailsSecondSucceeds) {
    // The first call for this IP returns a failure and the second returns success.
    writeScenario({{"install_firmware", {{"127.0.0.9", {{{"returns", result(false, "try again")}},
                                                        {{"returns", result(true, "done")}}}}}}});
    // The port in the address is dropped: the call's ip parameter is 127.0.0.9.
    auto task = installTask({QStringLiteral("127.0.0.9:8080")});
    test_support::runTask(task->start(), 60s);

    const auto calls = endedCalls("install_firmware");
    ASSERT_EQ(calls.size(), 2u);
    // Time-outs grow with the attempt number: 30 and 240 seconds on the first attempt, 60 and 480
    // on the second. So attempt n uses n times the first pair, which gives 90 and 720 on the
    // third, as the next test checks.
    const double expected[2][2] = {{30, 240}, {60, 480}};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        const auto param = paramOf(calls[i]);
        EXPECT_EQ(param["ip"], "127.0.0.9");
        EXPECT_EQ(param["sshPort"], 22);
        EXPECT_EQ(param["forceModel"], nullptr);
        EXPECT_DOUBLE_EQ(param["connectionTimeoutSec"].get<double>(), expected[i][0]);
        EXPECT_DOUBLE_EQ(param["installFwTimeoutSec"].get<double>(), expected[i][1]);
        // Every call runs off the main thread.
        EXPECT_NE(calls[i]["thread"], mainThreadName());
    }
    EXPECT_TRUE(task->iterationErrors().empty());
    // The failed first attempt leaves no log record, because the retry is silent.
    EXPECT_TRUE(task->logRecords().records().empty());
    EXPECT_DOUBLE_EQ(task->iterationProgress().at(0), 1.0);
    ASSERT_FALSE(notificator->added.empty());
    EXPECT_EQ(notificator->added.back()->title, std::optional<QString>(QStringLiteral("Task successfully completed")));
    // The bindings' registered count is back to zero once the task has ended.
    EXPECT_EQ(RustFfiPluginBindings::registeredCount(), 0);
}

// Three failures end the miner's step with the last message, also as a warning record.
TEST_F(InstallFirmwareTaskTest, ThreeFailuresFailTheMinerWithTheLastMessage) {
    // Only two steps are scripted for 127.0.0.9. Three calls still run, and the last message is
    // "bad fw", as checked below.
    writeScenario({{"install_firmware",
                    {{"127.0.0.9", {{{"events", {logEvent("flashing", "info")}}, {"returns", result(false, "no ssh")}},
                                    {{"returns", result(false, "bad fw")}}}},
                     {"127.0.0.10", {{{"returns", result(true, "done")}}}}}}});
    auto task = installTask({QStringLiteral("127.0.0.9"), QStringLiteral("127.0.0.10")});
    test_support::runTask(task->start(), 60s);

    const auto calls = endedCalls("install_firmware");
    // Three calls for the failing miner plus one for the other miner.
    ASSERT_EQ(calls.size(), 4u);
    std::vector<json> failing;
    for (const auto& call : calls) {
        if (call["ip"] == "127.0.0.9") failing.push_back(paramOf(call));
    }
    ASSERT_EQ(failing.size(), 3u);
    EXPECT_DOUBLE_EQ(failing[2]["connectionTimeoutSec"].get<double>(), 90.0);
    EXPECT_DOUBLE_EQ(failing[2]["installFwTimeoutSec"].get<double>(), 720.0);

    EXPECT_EQ(errorOf(*task, QStringLiteral("127.0.0.9")), QStringLiteral("bad fw"));
    EXPECT_FALSE(task->getErrorForIp(QStringLiteral("127.0.0.10")));
    // The info event from the first attempt is kept, and the final failure is kept as a warning.
    // "no ssh" from the first failure is not recorded.
    EXPECT_EQ(recordTexts(*task, 0), (std::vector<QString>{"[INFO] flashing", "[WARNING] bad fw"}));
    EXPECT_EQ(notificator->added.back()->title, std::optional<QString>(QStringLiteral("Task completed with errors")));
}

// Progress and log events of a running call reach the task on the main
// thread; malformed and unknown events are skipped, a result event ignored.
TEST_F(InstallFirmwareTaskTest, EventsOfARunningCall) {
    struct Case {
        LogLevel memory;
        std::vector<QString> records;
        std::size_t callbackErrors;
    };
    // With memory logging off, only the info record is kept. At debug, the debug record is kept
    // too, and three parse errors are logged.
    const Case cases[] = {
        {LogLevel::off, {"[INFO] copying"}, 0},
        {LogLevel::debug, {"[DEBUG] details", "[INFO] copying"}, 3},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(logLevelName(c.memory).toStdString());
        useSettings(settingsWithMemoryLevel(c.memory));
        // A new release file each round, so the first round's release does not free the second
        // round.
        const std::string go = "go" + std::to_string(round);
        const json wait = {{"waitForFile", path(QString::fromStdString(go)).toStdString()}};
        writeScenario(
            {{"install_firmware",
              {{"*", {{{"events", {wait}}}}},
               {"127.0.1.2",
                {{{"events",
                   {logEvent("details", "Debug"), logEvent("noise", "chatty"), logEvent("copying", "Info"),
                    {{"event", {{"event", "progress"}, {"message", 0.4}}}}, {{"raw", "not json"}},
                    {{"raw", R"({"event":"progress","message":"x"})"}}, {{"raw", R"({"event":"log"})"}},
                    {{"event", {{"event", "other"}}}},
                    {{"event", {{"event", "result"}, {"message", {{"isOk", false}, {"message", "ignored"}}}}}},
                    wait}}}}}}}});
        auto task = installTask({QStringLiteral("127.0.1.1"), QStringLiteral("127.0.1.2"), QStringLiteral("127.0.1.3"),
                                 QStringLiteral("127.0.1.4")},
                                4);
        auto running = startInBackground(task);
        // The second of four miners at 0.4 while none has finished.
        EXPECT_TRUE(test_support::spinUntil([&] { return task->detailedProgress().value() > 0.0; }, 30s));
        // One of four miners at 0.4 and the other three at 0 gives overall progress 0.4 / 4 = 0.1.
        EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.1);
        EXPECT_TRUE(test_support::spinUntil([&] { return recordTexts(*task, 1).size() == c.records.size(); }, 30s));
        // Releasing the file lets every waiting call finish.
        release(QString::fromStdString(go));
        ASSERT_TRUE(test_support::spinUntil([&] { return running->done; }, 60s));

        EXPECT_FALSE(running->error);
        EXPECT_TRUE(task->iterationErrors().empty());
        EXPECT_EQ(recordTexts(*task, 1), c.records);
        // The count of parse errors in memory depends on the memory level: none are seen when it
        // is off.
        EXPECT_EQ(memoryLines(LogLevel::debug, QStringLiteral("Callback error: could not parse ffi event. Skip callback "
                                                              "invocation\n"))
                      .size(),
                  c.callbackErrors);
        // Kept records are logged at info for the miner.
        EXPECT_EQ(memoryLines(LogLevel::info, QStringLiteral("[127.0.1.2][tasks][Install firmware]copying")).size(),
                  c.memory == LogLevel::off ? 0u : 1u);
        ++round;
    }
}

// Every event of a call reaches the task, in the order sent, before its result.
TEST_F(InstallFirmwareTaskTest, EventsArriveInOrderBeforeTheResult) {
    // Forty log events, so any reordering or loss between threads shows up in the record list.
    json events = json::array();
    std::vector<QString> expected;
    for (int i = 1; i <= 40; ++i) {
        events.push_back(logEvent("step " + std::to_string(i), "info"));
        expected.push_back(QStringLiteral("[INFO] step %1").arg(i));
    }
    writeScenario({{"install_firmware", {{"*", {{{"events", events}}}}}}});
    auto task = installTask({QStringLiteral("127.0.0.9")});
    test_support::runTask(task->start(), 60s);
    EXPECT_EQ(recordTexts(*task, 0), expected);
}

// A call that gives no result or one that is not the result JSON is a
// failed attempt; the install retries it.
TEST_F(InstallFirmwareTaskTest, NullAndGarbageReturnsAreFailedAttempts) {
    useSettings(settingsWithMemoryLevel(LogLevel::debug));
    struct Case {
        const char* ip;
        json step;
        const char* error;
    };
    // Each IP gets one kind of bad result. The error text tells which check failed, and a result
    // that is not JSON is quoted in the text.
    const Case cases[] = {
        {"127.0.2.1", {{"returnsNull", true}}, "The firmware plug-in returned no result"},
        {"127.0.2.2", {{"returnsRaw", "oops"}}, "The firmware plug-in returned a result that is not JSON: oops"},
        {"127.0.2.3", {{"returns", json::object()}}, "The firmware plug-in returned a result without \"message\": {}"},
        {"127.0.2.4", {{"returns", {{"message", {{"isOk", "yes"}}}}}}, "the result has no \"isOk\" flag"},
        {"127.0.2.5", {{"returns", {{"event", "result"}, {"message", {{"isOk", false}}}}}},
         "the result has no \"message\" text"},
    };
    json byIp = json::object();
    std::vector<QString> ips;
    for (const auto& c : cases) {
        // One step per IP, yet each miner is called three times, so every attempt gets the same
        // bad result.
        byIp[c.ip] = json::array({c.step});
        ips.push_back(QString::fromLatin1(c.ip));
    }
    writeScenario({{"install_firmware", byIp}});
    auto task = installTask(ips);
    test_support::runTask(task->start(), 60s);

    // Three attempts per miner: a bad result counts as a failed attempt, not as an immediate
    // failure.
    EXPECT_EQ(endedCalls("install_firmware").size(), 3 * std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(errorOf(*task, QString::fromLatin1(c.ip)), QString::fromLatin1(c.error));
    }
    EXPECT_EQ(memoryLines(LogLevel::debug, QStringLiteral("[tasks][Install firmware][rust ffi]Error during ffi call: "))
                  .size(),
              3 * std::size(cases));
    EXPECT_EQ(RustFfiPluginBindings::registeredCount(), 0);
}

// A callback from another thread after the call has returned is ignored.
TEST_F(InstallFirmwareTaskTest, LateCallbackIsIgnored) {
    expectedLate = 1;
    // The "late" entry sends its event only after the call has returned and the "late" file has
    // been released.
    writeScenario({{"install_firmware",
                    {{"*", {{{"late", {{"waitForFile", path("late").toStdString()},
                                       {"event", logEvent("late", "error")["event"]}}}}}}}}});
    auto task = installTask({QStringLiteral("127.0.0.9")});
    test_support::runTask(task->start(), 60s);
    // The call has returned: now the plug-in calls back from its own thread.
    release(QStringLiteral("late"));
    // Waits until the plug-in has sent its late event, then gives the main loop 50 ms in which it
    // could deliver the event.
    ASSERT_TRUE(test_support::spinUntil([this] { return lateCount(records()) == 1; }, 30s));
    test_support::spinFor(50ms);

    // The late log event left no record and no error.
    EXPECT_TRUE(task->iterationErrors().empty());
    EXPECT_TRUE(task->logRecords().records().empty());
    EXPECT_EQ(RustFfiPluginBindings::registeredCount(), 0);
}

// A library that lacks the function, or no library at all, fails the step at
// once: no call, no retry.
TEST_F(InstallFirmwareTaskTest, MissingExportOrLibraryFailsAtOnce) {
    struct Case {
        QString library;
        QString error;
    };
    // The first library loads but has no install_firmware function. The second path does not
    // exist.
    const Case cases[] = {
        {PLUGIN_STANDIN_WITHOUT_INSTALL,
         QStringLiteral("The firmware plug-in library %1 has no function \"install_firmware\"")
             .arg(PLUGIN_STANDIN_WITHOUT_INSTALL)},
        {path("absent/librust_ffi_plugin.so"),
         QStringLiteral("Firmware plug-in library not found: %1").arg(path("absent/librust_ffi_plugin.so"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        useLibrary(c.library);
        auto task = installTask({QStringLiteral("127.0.0.9")});
        test_support::runTask(task->start(), 60s);
        EXPECT_EQ(errorOf(*task, QStringLiteral("127.0.0.9")), c.error);
        // A miner that fails at once still counts as done, with progress 1.0.
        EXPECT_DOUBLE_EQ(task->iterationProgress().at(0), 1.0);
    }
    // No plug-in call was recorded in either case, so neither was retried.
    EXPECT_TRUE(records().empty());
}

TEST_F(InstallFirmwareTaskTest, InvalidSshPortFailsBeforeAnyCall) {
    auto param = installParam();
    // Above the 65535 maximum, so the step fails on this check before the plug-in is called.
    param.sshPort = 70000;
    auto task = installTask({QStringLiteral("127.0.0.9")}, 3, param);
    test_support::runTask(task->start(), 60s);
    EXPECT_EQ(errorOf(*task, QStringLiteral("127.0.0.9")),
              QStringLiteral("SSH port 70000 is not valid: it must be from 1 to 65535"));
    EXPECT_TRUE(records().empty());
}

// A call that outlives its time-out fails the step at once; its thread is
// left to end on its own and what it reports later is dropped.
TEST_F(InstallFirmwareTaskTest, CallTimeoutFailsTheStepWithoutRetry) {
    NetworkTimeoutSettings timeouts = NetworkTimeoutSettings::defaults();
    // Short time-outs, so the call waiting for "go" times out quickly.
    timeouts.updateConnection = 0.05;
    timeouts.send = 0.1;
    auto settings = AppSettings::defaults().copyWith(timeouts, std::nullopt,
                                                     IsolateSettings::defaults().copyWith(std::nullopt, 0.2));
    useSettings(settings);
    const json wait = {{"waitForFile", path("go").toStdString()}};
    writeScenario({{"install_firmware",
                    {{"*", {{{"events", {wait, {{"event", {{"event", "progress"}, {"message", 0.5}}}}}}}}}}}});
    auto task = installTask({QStringLiteral("127.0.0.9")});
    test_support::runTask(task->start(), 60s);

    EXPECT_EQ(errorOf(*task, QStringLiteral("127.0.0.9")), QStringLiteral("Plug-in call timeout reached"));
    // The call's thread may note its start after the time-out on a busy machine.
    EXPECT_TRUE(test_support::spinUntil([this] { return startedCalls().size() == 1; }, 30s));
    // Releasing "go" lets the abandoned call send its progress and end.
    release(QStringLiteral("go"));
    ASSERT_TRUE(test_support::spinUntil([this] { return endedCalls().size() == 1; }, 30s));
    test_support::spinFor(50ms);
    // The later progress of 0.5 is dropped, and the miner stays at 1.0.
    EXPECT_DOUBLE_EQ(task->iterationProgress().at(0), 1.0);
    // Still only one call started: the time-out was not retried.
    EXPECT_EQ(startedCalls().size(), 1u);
}

// The operator's thread count limits the calls running at once; each runs on
// a thread of its own.
TEST_F(InstallFirmwareTaskTest, ThreadCountLimitsConcurrentCalls) {
    // Each call sleeps 60 ms, which is long enough for calls to overlap if the limit allowed it.
    writeScenario({{"install_firmware", {{"*", {{{"delayMs", 60}}}}}}});
    std::vector<QString> ips;
    for (int i = 1; i <= 5; ++i) ips.push_back(QStringLiteral("127.0.3.%1").arg(i));
    auto task = installTask(ips, 2);
    EXPECT_EQ(task->parallelExecutionsLimit(), 2);
    // A count beyond int is held within it (no limit in practice).
    EXPECT_EQ(TaskBase::create<InstallFirmwareTask>(MinersMap{}, installParam(), std::int64_t{1} << 40)
                  ->parallelExecutionsLimit(),
              std::numeric_limits<int>::max());
    test_support::runTask(task->start(), 60s);

    const auto calls = endedCalls();
    ASSERT_EQ(calls.size(), 5u);
    // For each call a, counts the calls b, a itself included, that had started by a's start and
    // had not yet ended. The highest count is the most calls running at once. For example, with
    // starts at 0 and 10 and ends at 60 and 70, the second call's count is 2.
    int maxOverlap = 0;
    for (const auto& a : calls) {
        int overlap = 0;
        for (const auto& b : calls) {
            if (b["start"].get<double>() <= a["start"].get<double>() && a["start"].get<double>() < b["end"].get<double>()) {
                ++overlap;
            }
        }
        maxOverlap = std::max(maxOverlap, overlap);
        EXPECT_NE(a["thread"], mainThreadName());
    }
    EXPECT_LE(maxOverlap, 2);
    EXPECT_TRUE(task->iterationErrors().empty());
}

}  // namespace
}  // namespace plugin_test
