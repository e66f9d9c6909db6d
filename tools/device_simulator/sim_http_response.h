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
    // That many spaces after the body, part of it, made only as they are
    // sent: a page of any size starts at once and costs no memory.
    qint64 filler = 0;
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
    // The bytes on the wire (at most the first `limit` of them, when given).
    QByteArray serialize(bool keepAlive, qint64 limit = -1) const;
};

// The bytes on the wire of a reply, made piece by piece as they are asked for.
class SimHttpWire {
public:
    SimHttpWire(SimHttpResponse response, bool keepAlive);

    // The next bytes, at most `max` of the body at a time; empty at the end.
    QByteArray next(qint64 max);
    bool atEnd() const { return _done; }

private:
    // `n` bytes of the body and its filler from `_offset` on.
    QByteArray take(qint64 n);

    SimHttpResponse _response;
    QByteArray _head;
    qint64 _length = 0;  // body and filler
    qint64 _offset = 0;
    qint64 _chunkLeft = 0;
    qint64 _step = 7;
    bool _inChunk = false;
    bool _headSent = false;
    bool _done = false;
};

}  // namespace device_simulator
