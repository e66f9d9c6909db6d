/*
 * Header lookups scan the header list in its received order and compare names without case, so the
 * first match wins and repeated headers keep their order. mediaType cuts Content-Type at its first
 * semicolon, then trims and lower-cases it: "Application/JSON; charset=utf-8" gives
 * "application/json", and an absent header gives an empty result.
 */
#include "tools/device_simulator/sim_http_request.h"

namespace device_simulator {

QByteArray SimHttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool SimHttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QList<QByteArray> SimHttpRequest::headerValues(const QByteArray& name) const {
    QList<QByteArray> out;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) out.append(value);
    }
    return out;
}

QByteArray SimHttpRequest::mediaType() const {
    QByteArray type = header("content-type");
    const auto semicolon = type.indexOf(';');
    if (semicolon >= 0) type.truncate(semicolon);
    return type.trimmed().toLower();
}

}  // namespace device_simulator
