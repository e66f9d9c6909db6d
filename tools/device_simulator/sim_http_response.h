#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace device_simulator {

// A reply a family hands back. The server adds Content-Length (or chunked
// framing when `chunked`) and Connection; every other header is sent exactly
// as given, in order.
struct SimHttpResponse {
    int status = 200;
    QByteArray reason;  // empty: the standard phrase for the status
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool chunked = false;     // send the body with chunked transfer-encoding
    bool closeAfter = false;  // close the connection after this reply

    SimHttpResponse& addHeader(QByteArray name, QByteArray value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }

    // A JSON reply with "Content-Type: application/json".
    static SimHttpResponse json(int status, const nlohmann::ordered_json& body);
    static SimHttpResponse text(int status, QByteArray body, QByteArray contentType = "text/plain");
    static SimHttpResponse empty(int status);

    static QByteArray standardReason(int status);
    // The bytes on the wire.
    QByteArray serialize(bool keepAlive) const;
};

}  // namespace device_simulator
