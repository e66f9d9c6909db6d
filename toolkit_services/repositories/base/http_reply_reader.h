#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit_services/repositories/base/http_response.h"

class TcpConnection;

// Reads one HTTP/1.x reply from a connection: interim (1xx) heads are
// skipped, at most maxInterimReplies of them; the body is framed by
// Content-Length, chunked coding or the close of the connection. The whole
// reply, interim heads included, must arrive before one deadline. A body
// that is or would be larger than maxBodyBytes fails at once. Every
// failure is an HttpClientException (badResponse, connectionClosed) or the
// connection's TcpConnectionException. Heads are scanned only over the bytes
// that arrived since the last look.
class HttpReplyReader {
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr int maxInterimReplies = 32;

    struct Head {
        int status = 0;
        QByteArray message;
        Headers headers;
    };

    HttpReplyReader(TcpConnection& connection, QByteArray method, std::chrono::steady_clock::time_point deadline,
                    qint64 maxBodyBytes);

    QCoro::Task<HttpResponse> read();

    // The status line and header lines of a head (without its blank line);
    // throws HttpClientException badResponse.
    static Head parseHead(QByteArrayView head);
    // The index just past the blank line ("\r\n\r\n" or "\n\n") that ends a
    // head in `data`, or -1. Bytes before `scanned` were looked at before and
    // held no end.
    static qsizetype findHeadEnd(QByteArrayView data, qsizetype scanned);
    // A Content-Length value: decimal digits only, representable in 64 bits.
    static std::optional<qint64> parseLength(QByteArrayView text);
    // A chunk-size line (extensions after ';' ignored): hexadecimal digits
    // only, representable in 64 bits.
    static std::optional<qint64> parseChunkSize(QByteArrayView line);
    // "Reply larger than <n> bytes"
    static QString tooLargeMessage(qint64 maxBytes);

private:
    QCoro::Task<void> need(qsizetype size);
    // Waits for a '\n' in the buffer within the first maxLength bytes and
    // returns its index; `fault` names the failure past that length.
    QCoro::Task<qsizetype> lineEnd(qsizetype maxLength, const char* fault);
    QCoro::Task<Head> head();
    QCoro::Task<QByteArray> chunkedBody();
    QCoro::Task<QByteArray> lengthBody(qint64 length);
    QCoro::Task<QByteArray> closeDelimitedBody();
    void checkDeadline() const;

    TcpConnection& _connection;
    QByteArray _method;
    std::chrono::steady_clock::time_point _deadline;
    qint64 _maxBodyBytes;
};
