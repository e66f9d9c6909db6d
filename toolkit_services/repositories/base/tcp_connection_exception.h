#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failed raw TCP exchange (see TcpConnection).
class TcpConnectionException : public std::exception {
public:
    enum Kind {
        connectTimeout,     // not connected (or TLS not done) within the connect timeout
        connectionRefused,  // nothing listens at the address
        sendTimeout,        // the data was not written within the send timeout
        receiveTimeout,     // the peer did not finish (close) within the receive timeout
        socketError,        // reset, broken pipe, peer closed while we were writing, ...
        tooLarge,           // the peer sent more than the allowed maximum
        tlsError,           // TLS handshake failed
        cancelled,          // the caller's CancelSignal fired
        descriptorLimit,    // no socket could be opened: the open-files limit is reached
        other,              // host lookup, bad arguments, ...
    };

    TcpConnectionException(Kind kind, QString message);

    Kind kind() const { return _kind; }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _what.constData(); }

private:
    Kind _kind;
    QString _message;
    QByteArray _what;
};
