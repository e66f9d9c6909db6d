/*
 * Builds replies and turns them into wire bytes. SimHttpWire composes the status line, headers and
 * framing up front; next then hands out the head and body piece by piece, making filler spaces
 * only when they are taken. The body is framed by Content-Length, or by chunks of growing size.
 * serialize drains a whole wire into one buffer, cut at an optional limit.
 */
#include "tools/device_simulator/sim_http_response.h"

#include <algorithm>

namespace device_simulator {

SimHttpResponse SimHttpResponse::json(int status, const nlohmann::ordered_json& body) {
    SimHttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    r.addHeader("Content-Type", "application/json");
    return r;
}

SimHttpResponse SimHttpResponse::text(int status, QByteArray body, QByteArray contentType) {
    SimHttpResponse r;
    r.status = status;
    r.body = std::move(body);
    if (!contentType.isEmpty()) r.addHeader("Content-Type", std::move(contentType));
    return r;
}

SimHttpResponse SimHttpResponse::empty(int status) {
    SimHttpResponse r;
    r.status = status;
    return r;
}

// Any status not listed here gets the phrase "Status".
QByteArray SimHttpResponse::standardReason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Payload Too Large";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

QByteArray SimHttpResponse::serialize(bool keepAlive, qint64 limit) const {
    SimHttpWire wire(*this, keepAlive);
    QByteArray out;
    // The capacity estimate allows 256 bytes for the head and never exceeds the limit when one is
    // given.
    out.reserve(limit >= 0 ? std::min<qint64>(limit, body.size() + filler + 256) : body.size() + filler + 256);
    while (!wire.atEnd() && (limit < 0 || out.size() < limit)) out += wire.next(1024 * 1024);
    if (limit >= 0 && out.size() > limit) out.truncate(limit);
    return out;
}

SimHttpWire::SimHttpWire(SimHttpResponse response, bool keepAlive) : _response(std::move(response)) {
    const SimHttpResponse& r = _response;
    _head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
            (r.reason.isEmpty() ? SimHttpResponse::standardReason(r.status) : r.reason) + "\r\n";
    for (const auto& [name, value] : r.headers) _head += name + ": " + value + "\r\n";
    // Statuses 1xx, 204 and 304 carry no body. _length is then 0 and no Content-Length is written,
    // so a body or filler set on such a reply is never sent.
    const bool noBody = r.status == 204 || r.status == 304 || r.status < 200;
    _length = noBody ? 0 : r.body.size() + r.filler;
    if (r.chunked) {
        _head += "Transfer-Encoding: chunked\r\n";
    } else if (!noBody) {
        _head += "Content-Length: " + QByteArray::number(_length) + "\r\n";
    }
    // The reply offers keep-alive only when the caller allows it and the reply itself does not ask
    // to close.
    _head += keepAlive && !r.closeAfter ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    _head += "\r\n";
    // A reply without a body has no chunks either.
    if (noBody) _response.chunked = false;
}

QByteArray SimHttpWire::take(qint64 n) {
    const QByteArray& body = _response.body;
    QByteArray out;
    if (_offset < body.size()) out = body.mid(_offset, std::min<qint64>(n, body.size() - _offset));
    // Past the real body, take returns spaces. With a 3-byte body and a filler of 5, take(6) at
    // offset 0 gives the body plus 3 spaces. _offset counts body and filler together.
    if (out.size() < n) out.append(n - out.size(), ' ');
    _offset += n;
    return out;
}

QByteArray SimHttpWire::next(qint64 max) {
    QByteArray out;
    if (_done) return out;
    if (!_headSent) {
        _headSent = true;
        out = _head;
    }
    if (!_response.chunked) {
        // The head goes out on the first call even when no body bytes fit.
        const qint64 n = std::min(max, _length - _offset);
        if (n > 0) out += take(n);
        _done = _offset >= _length;
        return out;
    }
    // Small uneven chunks, so that clients meet chunk boundaries everywhere.
    qint64 room = max;
    for (;;) {
        // Chunk sizes run 7, 22, 67, 202, and so on, each capped at what is left. A length of 30
        // goes out as chunks of 7, 22 and 1, then the zero chunk.
        if (_chunkLeft == 0) {
            if (_inChunk) out += "\r\n";
            _inChunk = false;
            if (_offset >= _length) {
                out += "0\r\n\r\n";
                _done = true;
                return out;
            }
            // A new chunk's size line is written only when room remains for at least one of its
            // bytes. The closing CRLF of a finished chunk and the terminating chunk are still
            // added with no room left.
            if (room <= 0) return out;
            _chunkLeft = std::min(_step, _length - _offset);
            _step = _step * 3 + 1;
            _inChunk = true;
            out += QByteArray::number(_chunkLeft, 16) + "\r\n";
        }
        const qint64 n = std::min(room, _chunkLeft);
        // Room ran out in the middle of a chunk; the next call resumes it.
        if (n <= 0) return out;
        out += take(n);
        _chunkLeft -= n;
        room -= n;
    }
}

}  // namespace device_simulator
