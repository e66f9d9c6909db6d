#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit_services/repositories/base/http_client_exception.h"
#include "toolkit_services/repositories/base/http_request.h"
#include "toolkit_services/repositories/base/http_response.h"

class CancelSignal;

struct HttpClientOptions {
    // "http://host[:port][/prefix]" or "https://...". Request paths are appended.
    QString baseUrl;
    // TCP connect plus TLS handshake, one deadline.
    std::chrono::milliseconds connectTimeout{30'000};
    // Writing the whole request (headers and body), one deadline.
    std::chrono::milliseconds sendTimeout{120'000};
    // From the end of sending until the reply is complete, one deadline (not
    // an inactivity timer: a peer that trickles bytes, or sends interim heads,
    // cannot hold it open).
    std::chrono::milliseconds receiveTimeout{15'000};
    bool followRedirects = true;
    int maxRedirects = 5;
    // Accept any TLS certificate (self-signed device certificates).
    bool acceptAnyCertificate = false;
    // Hand every status back as a reply; otherwise only 200..299 succeed and
    // anything else throws badStatus with the reply attached.
    bool acceptAllStatuses = false;
    // A reply body larger than this fails with badResponse, "Reply larger
    // than <n> bytes", as soon as its size is known or reached; what the peer
    // sends while the request is still being sent counts against it.
    qint64 maxResponseBytes = 4 * 1024 * 1024;
};

// A small HTTP/1.1 client over QTcpSocket/QSslSocket: one connection per
// request ("Connection: close"), no proxy, no cookies, no compression, no
// HTTP/2. A plain copyable value: the sockets live only inside send(), which
// runs on the calling thread's event loop (any thread that has one).
//
// Redirects (301, 302, 303, 307, 308 with a Location) are followed when
// enabled; 303, and 301/302 of a POST, continue as a GET without a body. On a
// redirect to another host, port or scheme the caller's "Authorization",
// "Cookie" and "x-api-key" headers are dropped. A 307 or 308 that would carry
// a request body to another host is not followed: it is the reply.
class HttpClient {
public:
    // Upload progress: bytes of the body the socket has handed to the system
    // so far, and the body size. Called in order, ending with sent == total.
    using ProgressFn = std::function<void(qint64 sent, qint64 total)>;

    HttpClient() = default;
    explicit HttpClient(HttpClientOptions options) : _options(std::move(options)) {}

    const HttpClientOptions& options() const { return _options; }
    void setOptions(HttpClientOptions options) { _options = std::move(options); }
    void setBaseUrl(QString url) { _options.baseUrl = std::move(url); }
    void setConnectTimeout(std::chrono::milliseconds t) { _options.connectTimeout = t; }
    void setSendTimeout(std::chrono::milliseconds t) { _options.sendTimeout = t; }
    void setReceiveTimeout(std::chrono::milliseconds t) { _options.receiveTimeout = t; }

    // Sends the request; throws HttpClientException. When `cancel` fires the
    // socket is aborted and the call fails with kind cancelled at once.
    QCoro::Task<HttpResponse> send(HttpRequest request, std::shared_ptr<CancelSignal> cancel = nullptr,
                                   ProgressFn onSendProgress = {}) const;

    QCoro::Task<HttpResponse> get(QString path, std::vector<std::pair<QByteArray, QByteArray>> headers = {},
                                  std::shared_ptr<CancelSignal> cancel = nullptr) const;

    // A reply head (status line and header lines, without the blank line
    // after them) read as send() reads it, into a reply without a body.
    // Throws HttpClientException (badResponse) for a head it refuses.
    static HttpResponse parseReplyHead(const QByteArray& head);

private:
    HttpClientOptions _options;
};
