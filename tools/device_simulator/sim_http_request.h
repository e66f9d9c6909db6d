#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace device_simulator {

// One HTTP request as the simulator received it: header names in their
// original case and order, body bytes exactly as sent (de-chunked).
struct SimHttpRequest {
    QByteArray method;
    QByteArray target;  // path plus query, as on the request line
    QByteArray path;    // target without the query
    QByteArray query;   // after '?', without it
    QByteArray version; // "HTTP/1.1"
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString role;       // the device port role that took it, e.g. "http"
    bool tls = false;

    // First value of a header, name compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerValues(const QByteArray& name) const;
    // The media type of Content-Type, lower-cased, without parameters.
    QByteArray mediaType() const;
};

}  // namespace device_simulator
