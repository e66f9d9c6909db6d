/*
 * Stores the kind and message, with a UTF-8 copy kept for what().
 */
#include "toolkit_services/repositories/base/tcp_connection_exception.h"

TcpConnectionException::TcpConnectionException(Kind kind, QString message)
    : _kind(kind), _message(std::move(message)), _what(_message.toUtf8()) {}
