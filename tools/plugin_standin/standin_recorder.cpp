/*
 * Shares one mutex and one attempt map among all threads, both created on first use. The attempt
 * key includes the current record path, so pointing PLUGIN_STANDIN_CALLS at a new file restarts
 * numbering at 1. Each append reopens the file in append mode under the lock, so lines from
 * concurrent calls and late threads never interleave.
 */
#include "standin_recorder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

std::mutex& recorderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::tuple<std::string, std::string, std::string>, int>& attempts() {
    // Heap-allocated and never deleted, so it stays usable by detached threads even while statics
    // are being destroyed at exit.
    static auto* counts = new std::map<std::tuple<std::string, std::string, std::string>, int>();
    return *counts;
}

}  // namespace

StandinRecorder& StandinRecorder::instance() {
    // Also never deleted, for the same reason as the attempt map.
    static auto* recorder = new StandinRecorder();
    return *recorder;
}

std::string StandinRecorder::path() {
    const char* value = std::getenv("PLUGIN_STANDIN_CALLS");
    return value ? std::string(value) : std::string();
}

double StandinRecorder::nowMs() {
    using namespace std::chrono;
    // Whole microseconds divided by 1000 keep three decimal places, for example 1700000000123.456.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}

std::string StandinRecorder::threadName() {
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

int StandinRecorder::nextAttempt(const std::string& function, const std::string& ip) {
    std::lock_guard lock(recorderMutex());
    // path() is read on every call, so a changed environment variable starts a fresh count. The
    // map's default 0 makes the first call return 1.
    return ++attempts()[{path(), function, ip}];
}

void StandinRecorder::append(const nlohmann::ordered_json& record) {
    const std::string file = path();
    if (file.empty()) return;
    // replace swaps invalid UTF-8 in the param text for U+FFFD instead of throwing.
    const std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::lock_guard lock(recorderMutex());
    // If the file cannot be opened, the record is dropped silently.
    if (std::FILE* out = std::fopen(file.c_str(), "a")) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fclose(out);
    }
}
