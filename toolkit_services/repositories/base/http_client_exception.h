#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

#include "toolkit_services/repositories/base/http_response.h"

// A failed HTTP exchange. `response` is set only for badStatus (a reply
// arrived but its status is not accepted). Messages never contain request
// headers or bodies.
class HttpClientException : public std::exception {
public:
    enum Kind {
        connectTimeout,     // TCP connect or TLS handshake not done in time
        sendTimeout,        // the request was not written in time
        receiveTimeout,     // the reply was not complete in time
        connectionRefused,  // nothing listens at the address
        connectionClosed,   // the peer closed or reset before the reply was complete
        tlsError,           // TLS handshake failed (e.g. certificate refused)
        badResponse,        // the reply is not valid HTTP/1.x, too large, too many redirects
        cancelled,          // the caller's CancelSignal fired
        badStatus,          // a reply with a status not accepted; see response
        other,              // anything else (bad URL, host lookup, bad request)
    };

    HttpClientException(Kind kind, QString message, std::optional<HttpResponse> response = std::nullopt);

    Kind kind() const { return _kind; }
    const QString& message() const { return _message; }
    const std::optional<HttpResponse>& response() const { return _response; }
    const char* what() const noexcept override { return _what.constData(); }

    static const char* kindName(Kind kind);

private:
    Kind _kind;
    QString _message;
    std::optional<HttpResponse> _response;
    QByteArray _what;
};
