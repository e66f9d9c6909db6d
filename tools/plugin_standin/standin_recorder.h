#pragma once

#include <nlohmann/json.hpp>

#include <string>

// Appends one JSON line per record to the file named by PLUGIN_STANDIN_CALLS
// (nothing when unset), and counts the calls per function and ip for the
// file, so that each new file starts the attempts again. Thread-safe.
class StandinRecorder {
public:
    static StandinRecorder& instance();

    // The file named by the environment, or empty.
    static std::string path();
    // Milliseconds since the epoch, with a fraction.
    static double nowMs();
    // A text naming the calling thread.
    static std::string threadName();

    // The number of this call (1 for the first) for the function and ip.
    int nextAttempt(const std::string& function, const std::string& ip);
    void append(const nlohmann::ordered_json& record);
};
