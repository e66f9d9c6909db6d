/*
 * Parses one HTTP/1.x reply straight out of a TcpConnection's receive buffer. read() loops over
 * head(), which waits for data until it finds the blank line and hands those bytes to parseHead,
 * then picks a body reader by method, status and headers. Every wait passes the one deadline given
 * at construction to the connection's waitForData. Each step removes what it used with consume or
 * take, so the next step starts at the front of the buffer. The static parsers work on plain byte
 * views and keep no state.
 */
#include "toolkit_services/repositories/base/http_reply_reader.h"

#include <algorithm>
#include <limits>

#include "toolkit_services/repositories/base/http_client_exception.h"
#include "toolkit_services/repositories/base/tcp_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest accepted chunk-size line, extensions included, before its '\n'; past it lineEnd
// fails with "Bad chunk header".
constexpr qsizetype kMaxChunkLine = 1024;

// Every reply failure is thrown from here as an HttpClientException without an attached response.
[[noreturn]] void failReply(HttpClientException::Kind kind, const QString& message) {
    throw HttpClientException(kind, message);
}

[[noreturn]] void malformed(const char* message) {
    failReply(HttpClientException::badResponse, QString::fromLatin1(message));
}

// The value of one hex digit in either case, or -1, which parseChunkSize takes as a bad size.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Returns the first header whose name matches case-insensitively, so later duplicates are not
// looked at; the pointer points into `headers` and is valid only while it lives.
const QByteArray* findReplyHeader(const HttpReplyReader::Headers& headers, const char* name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(QByteArray(name), Qt::CaseInsensitive) == 0) return &value;
    }
    return nullptr;
}

}  // namespace

// The method is upper-cased once, so read() can compare it with "HEAD" whatever case the caller
// used.
HttpReplyReader::HttpReplyReader(TcpConnection& connection, QByteArray method,
                                 std::chrono::steady_clock::time_point deadline, qint64 maxBodyBytes)
    : _connection(connection), _method(method.toUpper()), _deadline(deadline), _maxBodyBytes(maxBodyBytes) {}

QString HttpReplyReader::tooLargeMessage(qint64 maxBytes) {
    return QStringLiteral("Reply larger than %1 bytes").arg(maxBytes);
}

qsizetype HttpReplyReader::findHeadEnd(QByteArrayView data, qsizetype scanned) {
    // Every '\n' before `scanned` was looked at already, with the bytes before it.
    qsizetype from = std::clamp<qsizetype>(scanned, 0, data.size());
    for (;;) {
        const qsizetype at = data.indexOf('\n', from);
        if (at < 0) return -1;
        // A bare-LF blank line, "\n\n".
        if (at >= 1 && data[at - 1] == '\n') return at + 1;
        // A CRLF blank line. For example, in "HTTP/1.1 200 OK\r\n\r\n" the second '\n' is at 18,
        // so 19 is returned, the head's full length.
        if (at >= 3 && data[at - 1] == '\r' && data[at - 2] == '\n' && data[at - 3] == '\r') return at + 1;
        from = at + 1;
    }
}

std::optional<qint64> HttpReplyReader::parseLength(QByteArrayView text) {
    // Surrounding white space is dropped, but a sign, inner white space or an empty value is
    // refused.
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Overflow is checked before the multiply, so "9223372036854775808" (one above the qint64
        // maximum) gives nullopt instead of wrapping.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<qint64> HttpReplyReader::parseChunkSize(QByteArrayView line) {
    // Extensions are cut off before trimming, so the line "1a;name=x\r" gives 26.
    if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0) line = line.first(semicolon);
    line = line.trimmed();
    if (line.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const char c : line) {
        const int digit = hexDigit(c);
        // Refuses a further digit once shifting in four bits would overflow, so "7fffffffffffffff"
        // is the largest accepted value and "8000000000000000" is refused.
        if (digit < 0 || value > (std::numeric_limits<qint64>::max() >> 4)) return std::nullopt;
        value = (value << 4) | digit;
    }
    return value;
}

HttpReplyReader::Head HttpReplyReader::parseHead(QByteArrayView head) {
    Head out;
    bool first = true;
    qsizetype from = 0;
    // Lines end at '\n' and a '\r' before it is dropped; the last line may lack its '\n'.
    while (from < head.size()) {
        qsizetype end = head.indexOf('\n', from);
        if (end < 0) end = head.size();
        QByteArrayView line = head.sliced(from, end - from);
        from = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (first) {
            first = false;
            // The first line must be a status line such as "HTTP/1.1 404 Not Found". sp1 and sp2
            // bound the code, and a line without a reason phrase, such as "HTTP/1.1 204", gets an
            // empty message.
            if (!line.startsWith("HTTP/1.")) malformed("Not an HTTP reply");
            const qsizetype sp1 = line.indexOf(' ');
            if (sp1 < 0) malformed("Bad HTTP status line");
            const qsizetype sp2 = line.indexOf(' ', sp1 + 1);
            const QByteArrayView code = sp2 < 0 ? line.sliced(sp1 + 1) : line.sliced(sp1 + 1, sp2 - sp1 - 1);
            if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                malformed("Bad HTTP status code");
            }
            out.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            // Three digits allow 000 to 999, and only values below 100 are refused here.
            if (out.status < 100) malformed("Bad HTTP status code");
            out.message = sp2 < 0 ? QByteArray() : line.sliced(sp2 + 1).toByteArray();
            continue;
        }
        // Empty lines after the status line are skipped; they are not taken as the end of the
        // head.
        if (line.isEmpty()) continue;
        // A line that starts with a space or tab is joined to the previous header's value with one
        // space. With no header yet, it is parsed as its own line, and its leading white space
        // then fails the name check.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !out.headers.empty()) {
            out.headers.back().second += ' ' + line.trimmed().toByteArray();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) malformed("Bad HTTP header line");
        // No empty name, and no white space in it or before the colon.
        const QByteArrayView name = line.first(colon);
        if (name.isEmpty() || std::any_of(name.begin(), name.end(), isWhiteSpace)) malformed("Bad HTTP header line");
        out.headers.emplace_back(name.toByteArray(), line.sliced(colon + 1).trimmed().toByteArray());
    }
    // Input with no line at all has no status line.
    if (first) malformed("Not an HTTP reply");
    return out;
}

// Throws the connection's TcpConnectionException receiveTimeout, not an HttpClientException, once
// the single reply deadline has passed.
void HttpReplyReader::checkDeadline() const {
    if (Clock::now() >= _deadline) {
        throw TcpConnectionException(TcpConnectionException::receiveTimeout, QStringLiteral("Receive timeout reached"));
    }
}

// Returns at once when enough bytes are buffered. Otherwise it keeps waiting, and it fails with
// connectionClosed if waitForData reports no more data while fewer than `size` bytes are there.
QCoro::Task<void> HttpReplyReader::need(qsizetype size) {
    while (_connection.buffer().size() < size) {
        if (!co_await _connection.waitForData(_deadline)) {
            failReply(HttpClientException::connectionClosed, QStringLiteral("Connection closed before the reply was complete"));
        }
    }
}

// Scans only bytes that are new since the last look. With maxLength 1024, a '\n' at index 1024 is
// accepted, one at 1025 fails, and 1025 buffered bytes without a '\n' fail before any further
// wait.
QCoro::Task<qsizetype> HttpReplyReader::lineEnd(qsizetype maxLength, const char* fault) {
    qsizetype scanned = 0;
    for (;;) {
        const qsizetype at = _connection.buffer().indexOf('\n', scanned);
        if (at > maxLength) malformed(fault);
        if (at >= 0) co_return at;
        scanned = _connection.buffer().size();
        if (scanned > maxLength) malformed(fault);
        co_await need(scanned + 1);
    }
}

QCoro::Task<HttpReplyReader::Head> HttpReplyReader::head() {
    qsizetype scanned = 0;
    for (;;) {
        const QByteArray& buffer = _connection.buffer();
        const qsizetype end = findHeadEnd(buffer, scanned);
        // A head over maxHeadBytes fails in two cases: when its end is found past the limit, or,
        // with no end found yet, as soon as more than that many bytes are buffered.
        if (end > maxHeadBytes || (end < 0 && buffer.size() > maxHeadBytes)) malformed("Reply headers too large");
        if (end >= 0) {
            Head parsed = parseHead(QByteArrayView(buffer).first(end));
            _connection.consume(end);
            co_return parsed;
        }
        // The next search starts at the old end of the buffer. findHeadEnd looks back up to three
        // bytes from each '\n', so a blank line split across two reads is still found.
        scanned = buffer.size();
        if (!co_await _connection.waitForData(_deadline)) {
            // The message tells a close before any byte of the reply apart from a close inside the
            // head.
            failReply(HttpClientException::connectionClosed,
                 _connection.buffer().isEmpty() ? QStringLiteral("Connection closed without a reply")
                                                : QStringLiteral("Connection closed inside the reply headers"));
        }
    }
}

QCoro::Task<QByteArray> HttpReplyReader::chunkedBody() {
    QByteArray body;
    for (;;) {
        const qsizetype end = co_await lineEnd(kMaxChunkLine, "Bad chunk header");
        const auto size = parseChunkSize(QByteArrayView(_connection.buffer()).first(end));
        // The size line and its '\n' are removed before the size is checked, so the chunk data is
        // at the front of the buffer.
        _connection.consume(end + 1);
        if (!size) malformed("Bad chunk size");
        if (*size == 0) break;
        // Compares the size with the room left instead of adding it to body.size(), so a huge size
        // from the peer cannot overflow the sum. Example: with a limit of 100 and 90 bytes read, a
        // chunk of 10 passes and a chunk of 11 fails.
        if (*size > _maxBodyBytes - body.size()) failReply(HttpClientException::badResponse, tooLargeMessage(_maxBodyBytes));
        co_await need(*size);
        body.append(_connection.buffer().constData(), *size);
        _connection.consume(*size);
        // The line end after the chunk data.
        co_await need(1);
        // The chunk data must be followed by "\r\n" or a bare "\n"; anything else is refused.
        if (_connection.buffer().front() == '\r') {
            co_await need(2);
            if (_connection.buffer().at(1) != '\n') malformed("Bad chunk terminator");
            _connection.consume(2);
        } else if (_connection.buffer().front() == '\n') {
            _connection.consume(1);
        } else {
            malformed("Bad chunk terminator");
        }
    }
    // Trailers up to a blank line, in all no longer than a head.
    qsizetype trailers = 0;
    for (;;) {
        // Each trailer line may use only what is left of maxHeadBytes, so all the trailers
        // together stay within the head limit. Their content is dropped, and only a blank line
        // ends them.
        const qsizetype end = co_await lineEnd(maxHeadBytes - trailers, "Bad chunk trailer");
        const bool blank = QByteArrayView(_connection.buffer()).first(end).trimmed().isEmpty();
        _connection.consume(end + 1);
        trailers += end + 1;
        if (blank) break;
    }
    co_return body;
}

QCoro::Task<QByteArray> HttpReplyReader::lengthBody(qint64 length) {
    // The declared length is checked before any wait, so an oversized Content-Length fails without
    // reading the body; bytes past `length` stay in the buffer.
    if (length > _maxBodyBytes) failReply(HttpClientException::badResponse, tooLargeMessage(_maxBodyBytes));
    co_await need(length);
    co_return _connection.take(length);
}

QCoro::Task<QByteArray> HttpReplyReader::closeDelimitedBody() {
    for (;;) {
        // The size is checked before each wait, so a peer that never closes fails once the buffer
        // passes the limit, or else at the deadline.
        if (_connection.buffer().size() > _maxBodyBytes) {
            failReply(HttpClientException::badResponse, tooLargeMessage(_maxBodyBytes));
        }
        if (!co_await _connection.waitForData(_deadline)) break;
    }
    co_return _connection.take();
}

QCoro::Task<HttpResponse> HttpReplyReader::read() {
    // interim counts the 1xx heads already skipped, so the 33rd one fails.
    for (int interim = 0;; ++interim) {
        Head parsed = co_await head();
        // 101 is not skipped: it falls through as a final reply, and since every status below 200
        // has no body it is returned at once.
        if (parsed.status >= 100 && parsed.status < 200 && parsed.status != 101) {
            if (interim >= maxInterimReplies) malformed("Too many interim replies");
            // Heads already received are read without waiting: the deadline still holds.
            checkDeadline();
            continue;
        }

        HttpResponse response;
        response.statusCode = parsed.status;
        response.statusMessage = std::move(parsed.message);
        response.headers = std::move(parsed.headers);
        // HEAD replies and 204, 304 and 1xx statuses have no body, whatever their framing headers
        // say; any bytes after the head are left in the buffer.
        const bool noBody = _method == "HEAD" || response.statusCode == 204 || response.statusCode == 304 ||
                            response.statusCode < 200;
        if (noBody) co_return response;

        const QByteArray* transfer = findReplyHeader(response.headers, "transfer-encoding");
        // Chunked coding takes precedence over Content-Length, and any Transfer-Encoding value
        // that contains "chunked", in any case, counts.
        if (transfer && transfer->toLower().contains("chunked")) {
            response.body = co_await chunkedBody();
            co_return response;
        }
        std::optional<qint64> length;
        bool framed = false;
        // Every Content-Length header is checked and repeated ones must agree. For example, two of
        // "10" pass, while "10" and "12" fail, as does any value that is not a number.
        for (const auto& [key, value] : response.headers) {
            if (key.compare("content-length", Qt::CaseInsensitive) != 0) continue;
            const auto parsedLength = parseLength(value);
            if (!parsedLength || (framed && parsedLength != length)) malformed("Bad Content-Length in reply");
            length = parsedLength;
            framed = true;
        }
        if (framed) {
            response.body = co_await lengthBody(*length);
        } else {
            // With neither kind of framing, the body runs until the connection ends.
            response.body = co_await closeDelimitedBody();
        }
        co_return response;
    }
}
