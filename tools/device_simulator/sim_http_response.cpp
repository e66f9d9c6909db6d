#include "tools/device_simulator/sim_http_response.h"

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

QByteArray SimHttpResponse::serialize(bool keepAlive) const {
    QByteArray out;
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + (reason.isEmpty() ? standardReason(status) : reason) +
           "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    const bool noBody = status == 204 || status == 304 || status < 200;
    if (chunked) {
        out += "Transfer-Encoding: chunked\r\n";
    } else if (!noBody) {
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    out += keepAlive && !closeAfter ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (noBody) return out;
    if (chunked) {
        // Small uneven chunks, so that clients meet chunk boundaries everywhere.
        qsizetype offset = 0;
        qsizetype step = 7;
        while (offset < body.size()) {
            const qsizetype n = std::min(step, body.size() - offset);
            out += QByteArray::number(n, 16) + "\r\n" + body.mid(offset, n) + "\r\n";
            offset += n;
            step = step * 3 + 1;
        }
        out += "0\r\n\r\n";
    } else {
        out += body;
    }
    return out;
}

}  // namespace device_simulator
