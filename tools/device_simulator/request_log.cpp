/*
 * Records the requests that simulated devices receive. RequestLog::append stamps each entry with a
 * sequence number and, when they are unset, with wall-clock and monotonic times. It keeps the
 * entry in memory unless keeping is off, then hands it to an optional sink. One mutex guards the
 * entries, the counter, the keep flag and the sink. The sink runs after the lock is released, so a
 * sink may call back into the log. RequestLogEntry::toJson turns one entry into a JSON object for
 * such a sink.
 */
#include "tools/device_simulator/request_log.h"

#include <QDateTime>

namespace device_simulator {

// Names are compared case-insensitively and the first match wins. An absent header and a header
// with an empty value both give an empty result.
QByteArray RequestLogEntry::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// The body goes out twice: as UTF-8 text, where bytes that are not valid UTF-8 do not survive, and
// as base64, which keeps the exact bytes.
nlohmann::ordered_json RequestLogEntry::toJson() const {
    nlohmann::ordered_json headerList = nlohmann::ordered_json::array();
    for (const auto& [name, value] : headers) {
        headerList.push_back({QString::fromUtf8(name).toStdString(), QString::fromUtf8(value).toStdString()});
    }
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // The steady clock has no fixed epoch, so monotonic_ms only means something as a difference
    // between entries.
    const auto monotonic =
        std::chrono::duration_cast<std::chrono::milliseconds>(received.time_since_epoch()).count();
    return {{"seq", sequence},
            {"time", QDateTime::fromMSecsSinceEpoch(sinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs).toStdString()},
            {"monotonic_ms", monotonic},
            {"device", device.toStdString()},
            {"family", family.toStdString()},
            {"role", role.toStdString()},
            {"proto", protocol.toStdString()},
            {"address", address.toStdString()},
            {"port", port},
            {"method", method.toStdString()},
            {"target", QString::fromUtf8(target).toStdString()},
            {"headers", headerList},
            {"body", QString::fromUtf8(body).toStdString()},
            {"body_base64", body.toBase64().toStdString()},
            {"fault", fault.toStdString()}};
}

void RequestLog::append(RequestLogEntry entry) {
    // The sink is copied under the lock and called outside it, so a slow sink does not block other
    // threads appending.
    std::function<void(const RequestLogEntry&)> sink;
    {
        std::lock_guard lock(_mutex);
        entry.sequence = _next++;
        // A default-constructed time point means "unset"; a caller may preset either time and it
        // is kept.
        if (entry.time == std::chrono::system_clock::time_point{}) entry.time = std::chrono::system_clock::now();
        if (entry.received == std::chrono::steady_clock::time_point{}) entry.received = std::chrono::steady_clock::now();
        // The kept copy and the sink's entry carry the same sequence and times.
        if (_keep) _entries.push_back(entry);
        sink = _sink;
    }
    if (sink) sink(entry);
}

std::vector<RequestLogEntry> RequestLog::entries() const {
    std::lock_guard lock(_mutex);
    return _entries;
}

std::vector<RequestLogEntry> RequestLog::entriesFor(const QString& device) const {
    std::lock_guard lock(_mutex);
    std::vector<RequestLogEntry> out;
    for (const auto& e : _entries) {
        if (e.device == device) out.push_back(e);
    }
    return out;
}

void RequestLog::clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

void RequestLog::clearFor(const QString& device) {
    std::lock_guard lock(_mutex);
    std::erase_if(_entries, [&](const RequestLogEntry& e) { return e.device == device; });
}

void RequestLog::setKeepEntries(bool keep) {
    std::lock_guard lock(_mutex);
    _keep = keep;
    // Turning keeping off also drops the entries already held; the sequence numbering keeps
    // counting.
    if (!keep) _entries.clear();
}

void RequestLog::setSink(std::function<void(const RequestLogEntry&)> sink) {
    std::lock_guard lock(_mutex);
    _sink = std::move(sink);
}

}  // namespace device_simulator
