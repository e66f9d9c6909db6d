// The stand-in's exports: the plug-in's two C functions and nothing else.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "standin_recorder.h"
#include "standin_scenario.h"

using StandinCallback = void (*)(const char* callId, const char* eventJson);

// Gives the two entry points unmangled C names and default visibility so a loader can find them by
// name.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The returned text stays valid until the next call on the same thread.
thread_local std::string returnedText;

// A zero or negative wait returns at once.
void sleepMs(long long ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls every 5 ms until the path exists or maxMs passes, and returns silently on timeout.
void waitForFile(const std::string& path, long long maxMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Items run in order on the calling thread, so sleeps and file waits delay both the later events
// and the return. The keys are checked in this order: sleepMs, waitForFile, raw, event. Sends are
// skipped without a callback, and an item with none of these keys does nothing.
void sendEvents(const nlohmann::json& items, const std::string& callId, StandinCallback callback) {
    if (!items.is_array()) return;
    for (const auto& item : items) {
        if (item.contains("sleepMs")) {
            sleepMs(item["sleepMs"].get<long long>());
        } else if (item.contains("waitForFile")) {
            waitForFile(item["waitForFile"].get<std::string>(), item.value("maxMs", 60000LL));
        } else if (callback && item.contains("raw")) {
            callback(callId.c_str(), item["raw"].get<std::string>().c_str());
        } else if (callback && item.contains("event")) {
            callback(callId.c_str(), item["event"].dump().c_str());
        }
    }
}

// Without a callback or an object, nothing is armed. Everything the thread needs is copied into
// the lambda because the detached thread outlives the call and its inputs.
void sendLate(const nlohmann::json& late, const std::string& callId, StandinCallback callback) {
    if (!late.is_object() || !callback) return;
    const long long afterMs = late.value("afterMs", 0LL);
    const std::string file = late.value("waitForFile", std::string());
    const std::string text = late.contains("raw") ? late["raw"].get<std::string>() : late["event"].dump();
    std::thread([afterMs, file, text, callId, callback] {
        // The file wait is capped at 60 s. afterMs then counts from when the wait ends, not from
        // the return.
        if (!file.empty()) waitForFile(file, 60000);
        sleepMs(afterMs);
        callback(callId.c_str(), text.c_str());
        // The late record is written only after the callback has returned.
        nlohmann::ordered_json record;
        record["phase"] = "late";
        record["callId"] = callId;
        record["thread"] = StandinRecorder::threadName();
        record["sent"] = StandinRecorder::nowMs();
        StandinRecorder::instance().append(record);
    }).detach();
}

// Records a start line, then looks up the scenario step for this function, ip and attempt number.
// It plays the step's events and delay, picks the return text and records an end line. Any late
// event is armed last.
const char* play(const char* function, const char* callIdText, const char* paramText, StandinCallback callback) {
    // The inputs are valid only during the call: copy them.
    const std::string callId = callIdText ? callIdText : "";
    const std::string param = paramText ? paramText : "";
    // Parses without exceptions. A param that is not JSON, or has no string "ip", gives an empty
    // ip, which uses the "*" steps unless the scenario has a "" key.
    const auto parsed = nlohmann::json::parse(param, nullptr, false);
    const std::string ip = parsed.is_object() && parsed.contains("ip") && parsed["ip"].is_string()
                               ? parsed["ip"].get<std::string>()
                               : std::string();
    auto& recorder = StandinRecorder::instance();
    // Attempts count separately for each function and ip, so two devices in one scenario advance
    // independently.
    const int attempt = recorder.nextAttempt(function, ip);

    nlohmann::ordered_json record;
    record["phase"] = "start";
    record["function"] = function;
    record["callId"] = callId;
    record["param"] = param;
    record["ip"] = ip;
    record["attempt"] = attempt;
    record["thread"] = StandinRecorder::threadName();
    record["start"] = StandinRecorder::nowMs();
    recorder.append(record);

    const nlohmann::json step = StandinScenario::stepFor(function, ip, attempt);
    sendEvents(step.value("events", nlohmann::json::array()), callId, callback);
    sleepMs(step.value("delayMs", 0LL));

    const char* answer = nullptr;
    // returnsNull wins over returnsRaw, which wins over returns. A step with none of them,
    // including the empty step, returns the default success text.
    if (step.value("returnsNull", false)) {
        answer = nullptr;
    } else if (step.contains("returnsRaw")) {
        returnedText = step["returnsRaw"].get<std::string>();
        answer = returnedText.c_str();
    } else if (step.contains("returns")) {
        returnedText = step["returns"].dump();
        answer = returnedText.c_str();
    } else {
        returnedText = R"({"message":{"isOk":true,"message":"ok"}})";
        answer = returnedText.c_str();
    }

    // Reuses the start record, so the end line repeats the start fields and adds "end".
    record["phase"] = "end";
    record["end"] = StandinRecorder::nowMs();
    recorder.append(record);

    // Armed after the end record is written, so a late line always follows its call's end line in
    // the file.
    if (step.contains("late")) sendLate(step["late"], callId, callback);
    return answer;
}

}  // namespace

#ifndef STANDIN_WITHOUT_INSTALL
// Any exception from play, such as a scenario value of the wrong type, becomes a null return
// instead of crossing the C boundary.
STANDIN_EXPORT const char* install_firmware(const char* callId, const char* paramJson, StandinCallback callback) {
    try {
        return play("install_firmware", callId, paramJson, callback);
    } catch (...) {
        return nullptr;
    }
}
#endif

#ifndef STANDIN_WITHOUT_RESTORE
// Same as install_firmware, with its own attempt counts and scenario key.
STANDIN_EXPORT const char* restore_cvitek_firmware(const char* callId, const char* paramJson,
                                                   StandinCallback callback) {
    try {
        return play("restore_cvitek_firmware", callId, paramJson, callback);
    } catch (...) {
        return nullptr;
    }
}
#endif
