/*
 * Sends each request over its own TCP or TLS connection and reads the reply, following redirects
 * as allowed. send reaches sendRequest, which parses the URL into a Target and runs exchangeOnce
 * once per hop. It turns a status that is not accepted into an HttpClientException that carries
 * the response. exchangeOnce builds the head, connects, writes the head and body while reporting
 * progress, and reads the reply with HttpReplyReader. TcpConnection failures become
 * HttpClientException kinds. "Connection: close" is asked for unless the request gives its own
 * Connection header.
 */
#include "toolkit_services/repositories/base/http_client.h"

#include <QUrl>

#include <limits>
#include <optional>

#include "toolkit_services/repositories/base/http_reply_reader.h"
#include "toolkit_services/repositories/base/tcp_connection.h"
#include "toolkit_services/util/cancel_signal.h"

namespace {

using Clock = std::chrono::steady_clock;
using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

// The parsed parts of one URL. The host is kept without brackets for connecting, and the authority
// is kept as written for the Host header.
struct Target {
    bool tls = false;
    QString host;       // without brackets
    quint16 port = 80;
    QByteArray authority;  // for the Host header
    QByteArray path;       // request target, starts with '/'
    // In this file, origin() is only compared between two hops, so that a change of scheme, host
    // or port can be detected.
    QString origin() const { return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
                                    QLatin1Char(':') + QString::number(port); }
};

[[noreturn]] void fail(HttpClientException::Kind kind, const QString& message) {
    throw HttpClientException(kind, message);
}

Target parseUrl(const QString& url) {
    const auto schemeEnd = url.indexOf(QStringLiteral("://"));
    // A value of -1 (no "://") and a value of 0 (an empty scheme) are both refused here.
    if (schemeEnd <= 0) fail(HttpClientException::other, QStringLiteral("Invalid URL: ") + url);
    const QString scheme = url.left(schemeEnd).toLower();
    Target t;
    if (scheme == QLatin1String("https")) {
        t.tls = true;
        t.port = 443;
    } else if (scheme != QLatin1String("http")) {
        fail(HttpClientException::other, QStringLiteral("Unsupported URL scheme: ") + scheme);
    }
    const qsizetype start = schemeEnd + 3;
    qsizetype end = start;
    // The authority ends at the first '/', '?' or '#', or at the end of the URL.
    while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?') &&
           url[end] != QLatin1Char('#')) {
        ++end;
    }
    const QString authority = url.mid(start, end - start);
    if (authority.isEmpty() || authority.contains(QLatin1Char('@'))) {
        fail(HttpClientException::other, QStringLiteral("Invalid URL host: ") + url);
    }
    QString hostPart = authority;
    QString portPart;
    if (authority.startsWith(QLatin1Char('['))) {
        const auto close = authority.indexOf(QLatin1Char(']'));
        if (close < 0) fail(HttpClientException::other, QStringLiteral("Invalid URL host: ") + url);
        hostPart = authority.mid(1, close - 1);
        const QString rest = authority.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) fail(HttpClientException::other, QStringLiteral("Invalid URL: ") + url);
            portPart = rest.mid(1);
        }
    } else {
        // Without brackets, the last colon splits host and port: "dev:81" gives "dev" and "81".
        const auto colon = authority.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            hostPart = authority.left(colon);
            portPart = authority.mid(colon + 1);
        }
    }
    if (hostPart.isEmpty()) fail(HttpClientException::other, QStringLiteral("Invalid URL host: ") + url);
    // An empty port, as in "host:", keeps the scheme's default port. A port that is not a number,
    // is 0 or is above 65535 is refused.
    if (!portPart.isEmpty()) {
        bool ok = false;
        const uint port = portPart.toUInt(&ok);
        if (!ok || port == 0 || port > 65535) fail(HttpClientException::other, QStringLiteral("Invalid URL port: ") + url);
        t.port = static_cast<quint16>(port);
    }
    t.host = hostPart;
    t.authority = authority.toUtf8();
    QString rest = url.mid(end);
    const auto hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) rest.truncate(hash);
    if (rest.isEmpty()) rest = QStringLiteral("/");
    if (rest.startsWith(QLatin1Char('?'))) rest.prepend(QLatin1Char('/'));
    t.path = rest.toUtf8();
    // A CR, LF or space in the target would break the request line, so such a URL fails before
    // anything is sent.
    for (char c : t.path) {
        if (c == '\r' || c == '\n' || c == ' ') fail(HttpClientException::other, QStringLiteral("Invalid URL path: ") + url);
    }
    return t;
}

// Returns the first match, compared without case. The pointer stays valid only while the vector is
// unchanged.
const QByteArray* findHeader(const Headers& headers, const char* name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(QByteArray(name), Qt::CaseInsensitive) == 0) return &value;
    }
    return nullptr;
}

// Removes every entry that matches, not just the first one.
void removeHeaders(Headers& headers, std::initializer_list<const char*> names) {
    std::erase_if(headers, [&](const auto& entry) {
        for (const char* name : names) {
            if (entry.first.compare(QByteArray(name), Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    });
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A socketError is reported as connectionClosed, tooLarge as badResponse, and descriptorLimit as
// other.
HttpClientException mapTcp(const TcpConnectionException& e) {
    switch (e.kind()) {
        case TcpConnectionException::connectTimeout: return {HttpClientException::connectTimeout, e.message()};
        case TcpConnectionException::connectionRefused: return {HttpClientException::connectionRefused, e.message()};
        case TcpConnectionException::sendTimeout: return {HttpClientException::sendTimeout, e.message()};
        case TcpConnectionException::receiveTimeout: return {HttpClientException::receiveTimeout, e.message()};
        case TcpConnectionException::socketError: return {HttpClientException::connectionClosed, e.message()};
        case TcpConnectionException::tooLarge: return {HttpClientException::badResponse, e.message()};
        case TcpConnectionException::tlsError: return {HttpClientException::tlsError, e.message()};
        case TcpConnectionException::cancelled: return {HttpClientException::cancelled, e.message()};
        case TcpConnectionException::descriptorLimit: return {HttpClientException::other, e.message()};
        case TcpConnectionException::other: return {HttpClientException::other, e.message()};
    }
    return {HttpClientException::other, e.message()};
}

// Builds the request head; returns it and the number of body bytes to send.
std::pair<QByteArray, qint64> buildHead(const HttpRequest& request, const Target& target) {
    // A CR or LF in a name or value, or a ':' in a name, would end or split the head. Such a
    // request fails before any connection is opened.
    for (const auto& [name, value] : request.headers) {
        if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains(':') ||
            value.contains('\r') || value.contains('\n')) {
            fail(HttpClientException::other, QStringLiteral("Invalid request header"));
        }
    }
    if (request.method.isEmpty() || request.method.contains(' ') || request.method.contains('\r') ||
        request.method.contains('\n')) {
        fail(HttpClientException::other, QStringLiteral("Invalid request method"));
    }
    // The length is chosen in this order: a "Content-Length" header first, then
    // request.contentLength, then the body size. Example: a 10-byte body with the header "4" sends
    // only the first 4 bytes and keeps the header as given. A length above the body size fails.
    qint64 length = request.body.size();
    const QByteArray* given = findHeader(request.headers, "content-length");
    if (given) {
        bool ok = false;
        length = given->trimmed().toLongLong(&ok);
        if (!ok || length < 0) fail(HttpClientException::other, QStringLiteral("Invalid Content-Length header"));
    } else if (request.contentLength) {
        length = *request.contentLength;
        if (length < 0) fail(HttpClientException::other, QStringLiteral("Invalid Content-Length"));
    }
    if (length > request.body.size()) {
        fail(HttpClientException::other, QStringLiteral("Content-Length %1 exceeds the body size %2")
                                             .arg(length)
                                             .arg(request.body.size()));
    }

    QByteArray head;
    head.reserve(256);
    head += request.method + ' ' + target.path + " HTTP/1.1\r\n";
    if (!findHeader(request.headers, "host")) head += "Host: " + target.authority + "\r\n";
    for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
    const QByteArray method = request.method.toUpper();
    const bool bodyMethod = method == "POST" || method == "PUT" || method == "PATCH";
    // When no Content-Length header is given, one is added for a non-empty body, for POST, PUT or
    // PATCH (so an empty POST sends 0), and for an explicit contentLength.
    if (!given && (length > 0 || bodyMethod || request.contentLength)) {
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    if (!findHeader(request.headers, "connection")) head += "Connection: close\r\n";
    head += "\r\n";
    return {head, length};
}

// The limit of bytes held from the peer: the body plus room for the heads.
qint64 receiveLimit(qint64 maxBodyBytes) {
    // Saturates at the qint64 maximum instead of overflowing when maxBodyBytes is close to it.
    constexpr qint64 room = HttpReplyReader::maxHeadBytes;
    return maxBodyBytes > std::numeric_limits<qint64>::max() - room ? std::numeric_limits<qint64>::max()
                                                                     : maxBodyBytes + room;
}

QCoro::Task<HttpResponse> readResponse(TcpConnection& conn, const QByteArray& method, Clock::time_point deadline,
                                       qint64 maxBytes) {
    HttpReplyReader reader(conn, method, deadline, maxBytes);
    co_return co_await reader.read();
}

QCoro::Task<HttpResponse> exchangeOnce(const HttpClientOptions& options, const Target& target,
                                       const HttpRequest& request, std::shared_ptr<CancelSignal> cancel,
                                       const HttpClient::ProgressFn& onProgress) {
    // The head is built before connecting, so an invalid request never opens a socket.
    const auto [head, bodyLength] = buildHead(request, target);
    const auto receive = request.receiveTimeout.value_or(options.receiveTimeout);
    std::unique_ptr<TcpConnection> conn;
    try {
        if (target.tls) {
            conn = co_await TcpConnection::connectEncrypted(target.host, target.port, options.connectTimeout,
                                                            options.acceptAnyCertificate, cancel);
        } else {
            conn = co_await TcpConnection::connect(target.host, target.port, options.connectTimeout, cancel);
        }
        // What the peer sends while the request is still going out counts against the reply's limit.
        conn->setReceiveLimit(receiveLimit(options.maxResponseBytes));
        // The body is cut to the chosen length, so only that many bytes go out.
        const QByteArray body = bodyLength == request.body.size() ? request.body : request.body.first(bodyLength);
        const qint64 headSize = head.size();
        const qint64 bodySize = bodyLength;
        TcpConnection::ProgressFn progress;
        qint64 reported = -1;
        if (onProgress) {
            // Turns bytes written (head plus body) into body bytes. With a 100-byte head and a
            // 1000-byte body, 600 written reports 500. Only changes are reported, and 0 is held
            // back while body bytes are still pending. The references it captures stay valid
            // because writeAll is awaited in this frame.
            progress = [&onProgress, &reported, headSize, bodySize](qint64 written, qint64) {
                const qint64 sent = std::clamp<qint64>(written - headSize, 0, bodySize);
                if (sent == reported) return;
                if (sent == 0 && written < headSize + bodySize && bodySize > 0) return;
                reported = sent;
                onProgress(sent, bodySize);
            };
        }
        std::optional<TcpConnectionException> writeError;
        try {
            co_await conn->writeAll(head, body, request.sendTimeout.value_or(options.sendTimeout), progress);
        } catch (const TcpConnectionException& e) {
            // Only a socket error leads to a try at reading a reply; timeouts, cancellation and
            // the other kinds propagate.
            if (e.kind() != TcpConnectionException::socketError) throw;
            writeError = e;
        }
        if (writeError) {
            // The peer may have answered early (e.g. 401 to an upload) and closed: use that reply.
            std::optional<HttpResponse> early;
            // If that read fails in any way other than cancellation, the original write error is
            // what gets thrown.
            try {
                early = co_await readResponse(*conn, request.method, Clock::now() + receive, options.maxResponseBytes);
            } catch (const HttpClientException&) {
            } catch (const TcpConnectionException& e) {
                if (e.kind() == TcpConnectionException::cancelled) throw;
            }
            if (!early) throw *writeError;
            conn->close();
            co_return std::move(*early);
        }
        // Makes sure the callback ends with (bodySize, bodySize), for example for an empty body,
        // where nothing was reported during the write.
        if (onProgress && reported != bodySize) onProgress(bodySize, bodySize);
        // The receive deadline starts only after the whole request has been written.
        HttpResponse response = co_await readResponse(*conn, request.method, Clock::now() + receive, options.maxResponseBytes);
        conn->close();
        co_return response;
    } catch (const TcpConnectionException& e) {
        // Receive timeouts and oversized replies get the client's own messages; the other kinds go
        // through mapTcp. HttpClientException from the reader passes through unchanged.
        switch (e.kind()) {
            case TcpConnectionException::receiveTimeout:
                throw HttpClientException(HttpClientException::receiveTimeout,
                                          QStringLiteral("Receive timeout (%1 ms)").arg(receive.count()));
            case TcpConnectionException::tooLarge:
                throw HttpClientException(HttpClientException::badResponse,
                                          HttpReplyReader::tooLargeMessage(options.maxResponseBytes));
            default:
                throw mapTcp(e);
        }
    }
}

// A request with a body goes only to the host it was meant for.
bool mayFollow(const HttpRequest& request, int status, const Target& from, const Target& to) {
    // Only 307 and 308 keep the method and body. Those are followed with a non-empty body only
    // when the host is the same (compared without case); port and scheme are ignored here.
    const bool keepsBody = status == 307 || status == 308;
    return !keepsBody || request.body.isEmpty() || from.host.compare(to.host, Qt::CaseInsensitive) == 0;
}

QCoro::Task<HttpResponse> sendRequest(HttpClientOptions options, HttpRequest request,
                                      std::shared_ptr<CancelSignal> cancel, HttpClient::ProgressFn onProgress) {
    // Cancellation is checked before the URL is parsed or any connection is made.
    if (cancel && cancel->isCancelled()) fail(HttpClientException::cancelled, QStringLiteral("Request cancelled"));
    QString url = options.baseUrl + request.path;
    const bool follow = request.followRedirects.value_or(options.followRedirects);
    const bool acceptAll = request.acceptAllStatuses.value_or(options.acceptAllStatuses);
    int redirects = 0;
    Target target = parseUrl(url);
    for (;;) {
        HttpResponse response = co_await exchangeOnce(options, target, request, cancel, onProgress);
        response.url = url;
        const QByteArray location = response.header("location");
        if (follow && isRedirect(response.statusCode) && !location.isEmpty()) {
            // The Location is resolved against the current URL, so a relative value such as
            // "/next" stays on the same origin.
            const QUrl next = QUrl(url).resolved(QUrl::fromEncoded(location));
            const QString nextUrl = QString::fromUtf8(next.toEncoded());
            Target nextTarget = parseUrl(nextUrl);
            // A redirect that may not be followed falls through and is judged as the final
            // response.
            if (mayFollow(request, response.statusCode, target, nextTarget)) {
                // Counts the hops; with maxRedirects 0, the first redirect that could be followed
                // fails.
                if (++redirects > options.maxRedirects) {
                    fail(HttpClientException::badResponse, QStringLiteral("Too many redirects"));
                }
                // Credentials and cookies are dropped when the scheme, host or port changes. Host
                // is always removed so that buildHead writes the new authority.
                if (nextTarget.origin() != target.origin()) {
                    removeHeaders(request.headers, {"authorization", "proxy-authorization", "cookie", "x-api-key"});
                }
                removeHeaders(request.headers, {"host"});
                const QByteArray method = request.method.toUpper();
                // A 303 turns every method except HEAD into GET, and a 301 or 302 turns only POST
                // into GET. The body, its length headers and the progress callback go with it.
                if ((response.statusCode == 303 && method != "HEAD") ||
                    ((response.statusCode == 301 || response.statusCode == 302) && method == "POST")) {
                    request.method = "GET";
                    request.body.clear();
                    request.contentLength.reset();
                    removeHeaders(request.headers, {"content-length", "content-type"});
                    onProgress = {};
                }
                url = nextUrl;
                target = std::move(nextTarget);
                continue;
            }
        }
        // Example message: "HTTP status 404 Not Found". trimmed removes the trailing space when
        // there is no reason phrase. The response travels with the exception.
        if (!acceptAll && !response.isSuccess()) {
            const QString message = QStringLiteral("HTTP status %1 %2")
                                        .arg(response.statusCode)
                                        .arg(QString::fromUtf8(response.statusMessage))
                                        .trimmed();
            throw HttpClientException(HttpClientException::badStatus, message, std::move(response));
        }
        co_return response;
    }
}

}  // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, std::shared_ptr<CancelSignal> cancel,
                                           ProgressFn onSendProgress) const {
    // The coroutine takes its own copy of the options, so the task does not read this client's
    // fields once it has started.
    return sendRequest(_options, std::move(request), std::move(cancel), std::move(onSendProgress));
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, std::vector<std::pair<QByteArray, QByteArray>> headers,
                                          std::shared_ptr<CancelSignal> cancel) const {
    HttpRequest request("GET", std::move(path));
    request.headers = std::move(headers);
    return send(std::move(request), std::move(cancel));
}

// Only the status, the reason phrase and the headers are filled in; the body and the URL keep
// their defaults.
HttpResponse HttpClient::parseReplyHead(const QByteArray& head) {
    HttpReplyReader::Head parsed = HttpReplyReader::parseHead(head);
    HttpResponse response;
    response.statusCode = parsed.status;
    response.statusMessage = parsed.message;
    response.headers = std::move(parsed.headers);
    return response;
}
