#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace device_simulator {

// One request a simulated device received.
struct RequestLogEntry {
    std::uint64_t sequence = 0;  // global arrival order
    QString device;              // the device's name
    QString family;
    QString role;                // port role
    QByteArray protocol;         // "http", "https" or "tcp"
    QString address;
    quint16 port = 0;
    QByteArray method;           // empty for raw TCP
    QByteArray target;           // path plus query; for raw TCP the family's request key
    QByteArray path;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // original case and order
    QByteArray body;             // exact bytes (the whole request for raw TCP)
    QString fault;               // the fault applied, if any
    // When the log took the request (set by RequestLog::append when empty).
    std::chrono::system_clock::time_point time{};
    std::chrono::steady_clock::time_point received{};

    QByteArray header(const QByteArray& name) const;
    // {"seq","time" (UTC, ISO 8601 with milliseconds),"monotonic_ms","device",
    //  "family","role","proto","address","port","method","target",
    //  "headers":[[name,value],...],"body":utf8 text,"body_base64":...,"fault"}
    nlohmann::ordered_json toJson() const;
};

// Thread-safe append-only log.
class RequestLog {
public:
    void append(RequestLogEntry entry);
    std::vector<RequestLogEntry> entries() const;
    std::vector<RequestLogEntry> entriesFor(const QString& device) const;
    void clear();
    void clearFor(const QString& device);
    // Called (on the simulator thread) for every new entry, e.g. to write JSONL.
    void setSink(std::function<void(const RequestLogEntry&)> sink);
    // Whether entries are kept in memory (default true); a long-running
    // simulator with only a sink turns it off.
    void setKeepEntries(bool keep);

private:
    mutable std::mutex _mutex;
    std::uint64_t _next = 1;
    std::vector<RequestLogEntry> _entries;
    bool _keep = true;
    std::function<void(const RequestLogEntry&)> _sink;
};

}  // namespace device_simulator
