/*
 * Serves one accepted HTTP connection of a simulated device. It works as a state machine over a
 * byte buffer: parse the head, read a Content-Length or chunked body, send one reply, then return
 * to the head state for keep-alive. Each request head asks the device for a fault rule by role,
 * method and path. A fault either replaces the reply (refuse, silence, delay, error status,
 * redirect, raw bytes) or changes how the reply is written (malformed, truncated, reset, trickled,
 * close-delimited, flooded). Each request is logged once, with its fault's name. The connection
 * owns its socket, is parented to the DeviceRuntime, and deletes itself once it closes.
 */
#include "tools/device_simulator/sim_http_connection.h"

#include <QTcpSocket>
#include <QTimer>

#include "tools/device_simulator/device_runtime.h"
#include "tools/device_simulator/hostile_transport.h"

namespace device_simulator {

namespace {

// A buffer that grows past this size without the end of a head is answered with 400, and the
// connection closes.
constexpr qsizetype kMaxHead = 64 * 1024;
// A streamed reply keeps at most this much queued on the socket.
constexpr qint64 kWireQueued = 64 * 1024;
// The number of bytes pulled from the wire in each step while streaming.
constexpr qint64 kPiece = 16 * 1024;

}  // namespace

SimHttpConnection::SimHttpConnection(DeviceRuntime* device, QTcpSocket* socket, QString role, quint16 port, bool tls)
    : QObject(device), _device(device), _socket(socket), _role(std::move(role)), _port(port), _tls(tls) {
    // The socket becomes a child so it is destroyed with the connection.
    _socket->setParent(this);
    connect(_socket, &QIODevice::readyRead, this, &SimHttpConnection::onReadyRead);
    connect(_socket, &QAbstractSocket::disconnected, this, [this] {
        _state = State::closed;
        deleteLater();
    });
    if (_socket->state() != QAbstractSocket::ConnectedState) {
        // Deletion is deferred, because the object cannot delete itself during construction.
        QTimer::singleShot(0, this, [this] { deleteLater(); });
        return;
    }
    // Bytes that arrived before readyRead was connected raise no signal, so a parse is queued for
    // them.
    if (_socket->bytesAvailable() > 0) QTimer::singleShot(0, this, &SimHttpConnection::onReadyRead);
}

SimHttpConnection::~SimHttpConnection() {
    if (_socket) _socket->abort();
}

void SimHttpConnection::onReadyRead() {
    if (_state == State::closed) return;
    if (_state == State::silent) {
        _socket->readAll();  // a silent device reads and drops everything
        return;
    }
    // A read buffer size of 1 is the marker that parseHead sets for the stallRead and flood
    // faults. Incoming data is left unread in the socket.
    if (_socket->readBufferSize() == 1) return;  // stalled on purpose
    _buffer += _socket->readAll();
    parse();
}

void SimHttpConnection::parse() {
    for (;;) {
        switch (_state) {
            case State::head:
                if (!parseHead()) return;
                break;
            case State::body: {
                // Example: with Content-Length 10 and 4 bytes buffered, 4 are taken and the state
                // waits for 6 more.
                const qint64 n = std::min<qint64>(_remaining, _buffer.size());
                _request.body += _buffer.left(n);
                _buffer.remove(0, n);
                _remaining -= n;
                if (_remaining > 0) return;
                requestComplete();
                break;
            }
            case State::chunkSize: {
                const auto nl = _buffer.indexOf('\n');
                if (nl < 0) return;
                // Trimming removes the CR of a CRLF line end. Chunk extensions after ';' are
                // ignored, so "1a;x=y" means 26 bytes.
                QByteArray line = _buffer.left(nl).trimmed();
                _buffer.remove(0, nl + 1);
                if (const auto semi = line.indexOf(';'); semi >= 0) line.truncate(semi);
                bool ok = false;
                _remaining = line.trimmed().toLongLong(&ok, 16);
                if (!ok || _remaining < 0) {
                    respond(SimHttpResponse::text(400, "Bad chunk size"), std::nullopt);
                    finishWithClose();
                    return;
                }
                _state = _remaining == 0 ? State::chunkTrailer : State::chunkData;
                break;
            }
            case State::chunkData: {
                // The code waits for the chunk data plus its two-byte line end; those two bytes
                // are dropped without checking them.
                if (_buffer.size() < _remaining + 2) return;
                _request.body += _buffer.left(_remaining);
                _buffer.remove(0, _remaining + 2);
                _state = State::chunkSize;
                break;
            }
            case State::chunkTrailer: {
                const auto nl = _buffer.indexOf('\n');
                if (nl < 0) return;
                const QByteArray line = _buffer.left(nl).trimmed();
                _buffer.remove(0, nl + 1);
                // Trailer header lines are skipped; only the empty line ends the request.
                if (line.isEmpty()) requestComplete();
                break;
            }
            // While a reply is pending, new bytes stay in _buffer until replied() returns to the
            // head state.
            case State::busy:
            case State::silent:
            case State::closed:
                return;
        }
    }
}

bool SimHttpConnection::parseHead() {
    // Tolerate blank lines between requests.
    while (_buffer.startsWith("\r\n")) _buffer.remove(0, 2);
    // Both CRLF CRLF and bare LF LF end a head; sep records how many terminator bytes to drop.
    auto end = _buffer.indexOf("\r\n\r\n");
    qsizetype sep = 4;
    if (end < 0) {
        end = _buffer.indexOf("\n\n");
        sep = 2;
    }
    if (end < 0) {
        if (_buffer.size() > kMaxHead) {
            respond(SimHttpResponse::text(400, "Request head too large"), std::nullopt);
            finishWithClose();
        }
        return false;
    }
    const QByteArray head = _buffer.left(end);
    _buffer.remove(0, end + sep);
    // Per-request state is reset here, so nothing carries over from an earlier request on the same
    // connection.
    _request = SimHttpRequest{};
    _request.role = _role;
    _request.tls = _tls;
    _logged = false;
    _fault.reset();
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // The request line needs exactly three space-separated parts, with a version starting
    // "HTTP/1.", for example "GET / HTTP/1.0".
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        respond(SimHttpResponse::text(400, "Bad request line"), std::nullopt);
        finishWithClose();
        return false;
    }
    _request.method = requestLine[0];
    _request.target = requestLine[1];
    _request.version = requestLine[2];
    const auto q = _request.target.indexOf('?');
    _request.path = q < 0 ? _request.target : _request.target.left(q);
    _request.query = q < 0 ? QByteArray() : _request.target.mid(q + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const auto colon = line.indexOf(':');
        if (colon <= 0) {
            respond(SimHttpResponse::text(400, "Bad header line"), std::nullopt);
            finishWithClose();
            return false;
        }
        // Duplicate headers are all kept in order, but header() returns only the first.
        _request.headers.emplace_back(line.left(colon), line.mid(colon + 1).trimmed());
    }
    const QByteArray connection = _request.header("connection").toLower();
    // HTTP/1.1 stays open unless the client sends "close"; HTTP/1.0 stays open only with
    // "keep-alive".
    _keepAlive = _request.version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

    // The fault is fetched once the head is complete, before the body is read, so stallRead and
    // flood act without waiting for a body.
    _fault = _device->takeFault(_role, _request.method, QString::fromUtf8(_request.path));
    if (_fault && _fault->kind == FaultRule::stallRead) {
        logRequest(QString::fromLatin1(FaultRule::kindName(_fault->kind)));
        _state = State::busy;
        // This stops further reads and also sets the marker that onReadyRead checks.
        _socket->setReadBufferSize(1);
        return false;
    }
    if (_fault && _fault->kind == FaultRule::flood) {
        logRequest(QString::fromLatin1(FaultRule::kindName(_fault->kind)));
        _state = State::busy;
        _socket->setReadBufferSize(1);
        HostileTransport::flood(_socket, _fault->body.isEmpty()
                                             ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                                          "Connection: close\r\n\r\n")
                                             : _fault->body,
                                _fault->delayMs);
        return false;
    }
    // The interim 100 Continue is sent before the body is read, so a client that waits for it goes
    // on to send the body.
    if (_request.header("expect").toLower() == "100-continue") _socket->write("HTTP/1.1 100 Continue\r\n\r\n");

    // Chunked transfer takes precedence over Content-Length.
    if (_request.header("transfer-encoding").toLower().contains("chunked")) {
        _state = State::chunkSize;
        return true;
    }
    const QByteArray length = _request.header("content-length");
    if (!length.isEmpty()) {
        bool ok = false;
        _remaining = length.trimmed().toLongLong(&ok);
        if (!ok || _remaining < 0) {
            respond(SimHttpResponse::text(400, "Bad Content-Length"), std::nullopt);
            finishWithClose();
            return false;
        }
        _state = State::body;
        return true;
    }
    // A request without a body completes at once. Returning true lets parse() loop on, and it
    // stops at the busy state.
    requestComplete();
    return true;
}

void SimHttpConnection::logRequest(const QString& fault) {
    if (_logged) return;
    _logged = true;
    // The request is logged as http or https according to _tls.
    RequestLogEntry entry = _device->logEntry(_role, _tls ? PortDefinition::https : PortDefinition::http);
    entry.method = _request.method;
    entry.target = _request.target;
    entry.path = _request.path;
    entry.headers = _request.headers;
    entry.body = _request.body;
    entry.fault = fault;
    _device->log().append(std::move(entry));
}

void SimHttpConnection::requestComplete() {
    // The rule is copied so the delayed reply still has it after _fault changes.
    const auto fault = _fault;
    logRequest(fault ? QString::fromLatin1(FaultRule::kindName(fault->kind)) : QString());
    _state = State::busy;
    if (fault) {
        switch (fault->kind) {
            case FaultRule::refuse:
            case FaultRule::closeWithoutReply:
                _state = State::closed;
                _socket->abort();
                deleteLater();
                return;
            case FaultRule::silent:
                _state = State::silent;
                return;
            case FaultRule::delay: {
                const SimHttpRequest request = _request;
                // The request is copied into the timer. Because the timer has this object as its
                // context, it does not fire after the connection is deleted.
                QTimer::singleShot(fault->delayMs, this, [this, request, fault] {
                    SimHttpResponse response;
                    try {
                        // An exception from the family becomes a 500 reply carrying the
                        // exception's message.
                        response = _device->family().handleHttp(request);
                    } catch (const std::exception& e) {
                        response = SimHttpResponse::text(500, e.what());
                    }
                    respond(std::move(response), fault);
                });
                return;
            }
            case FaultRule::errorStatus:
                respond(SimHttpResponse::text(fault->status, fault->body, fault->contentType), fault);
                return;
            case FaultRule::interimFlood:
                HostileTransport::interimFlood(_socket, fault->delayMs);
                return;
            case FaultRule::rawReply:
                _socket->write(fault->body);
                finishWithClose();
                return;
            case FaultRule::redirect: {
                // A 3xx status is kept as it is; any other status, such as 0, becomes 307.
                SimHttpResponse response = SimHttpResponse::empty(fault->status / 100 == 3 ? fault->status : 307);
                response.addHeader("Location", fault->location);
                respond(std::move(response), fault);
                return;
            }
            // The remaining kinds get the family's normal reply, and respond() applies their
            // effect to it.
            default:
                break;
        }
    }
    SimHttpResponse response;
    try {
        response = _device->family().handleHttp(_request);
    } catch (const std::exception& e) {
        response = SimHttpResponse::text(500, e.what());
    }
    respond(std::move(response), fault);
}

void SimHttpConnection::respond(SimHttpResponse response, const std::optional<FaultRule>& fault) {
    // A delayed reply that comes due after the connection closed is dropped.
    if (_state == State::closed) return;
    if (fault && fault->kind == FaultRule::malformed) {
        response.body = fault->body.isEmpty() ? QByteArray("{\"broken\": ") : fault->body;
        // Setting filler to 0 means the broken body is written in one piece rather than streamed.
        response.filler = 0;
    }
    if (fault && fault->kind == FaultRule::closeDelimited) {
        _state = State::closed;
        HostileTransport::closeAfter(_socket, HostileTransport::closeDelimited(response), _device);
        return;
    }
    if (fault && (fault->kind == FaultRule::reset || fault->kind == FaultRule::truncate)) {
        // Only the bytes before the cut are made.
        QByteArray bytes;
        // With truncateAt set, serialization stops at that byte. Otherwise half of the full reply
        // is sent: a 200-byte reply gives its first 100 bytes.
        if (fault->truncateAt >= 0) {
            bytes = response.serialize(_keepAlive, fault->truncateAt);
        } else {
            bytes = response.serialize(_keepAlive);
            bytes.truncate(bytes.size() / 2);
        }
        if (fault->kind == FaultRule::reset) {
            _state = State::closed;
            HostileTransport::resetAfter(_socket, bytes);
            return;
        }
        _socket->write(bytes);
        finishWithClose();
        return;
    }
    if (fault && fault->kind == FaultRule::trickle) {
        _state = State::closed;
        HostileTransport::trickle(_socket, response.serialize(_keepAlive), fault->delayMs);
        return;
    }
    // The connection closes when the client did not ask for keep-alive or when the family set
    // closeAfter.
    const bool close = !_keepAlive || response.closeAfter;
    // A reply with filler is written in pieces through SimHttpWire instead of in one serialize
    // call.
    if (response.filler > 0) {
        stream(std::move(response), close);
        return;
    }
    _socket->write(response.serialize(_keepAlive));
    replied(close);
}

void SimHttpConnection::stream(SimHttpResponse response, bool close) {
    auto wire = std::make_shared<SimHttpWire>(std::move(response), _keepAlive);
    // The connection handle is shared so the fill lambda can disconnect itself when the wire is
    // done.
    auto link = std::make_shared<QMetaObject::Connection>();
    auto fill = [this, wire, link, close] {
        // At most kWireQueued bytes are kept pending, and each bytesWritten tops them up again. If
        // the socket drops, filling stops and the disconnected handler cleans up.
        while (_socket->state() == QAbstractSocket::ConnectedState && _socket->bytesToWrite() < kWireQueued) {
            if (wire->atEnd()) {
                disconnect(*link);
                replied(close);
                return;
            }
            _socket->write(wire->next(kPiece));
        }
    };
    *link = connect(_socket, &QIODevice::bytesWritten, this, fill);
    fill();
}

void SimHttpConnection::replied(bool close) {
    if (close) {
        finishWithClose();
        return;
    }
    _state = State::head;
    // Pipelined bytes that are already buffered would raise no new readyRead, so their parse is
    // queued.
    if (!_buffer.isEmpty()) QTimer::singleShot(0, this, [this] { parse(); });
}

void SimHttpConnection::finishWithClose() {
    _state = State::closed;
    _socket->disconnectFromHost();  // flushes, then closes; disconnected() deletes us
    // A socket that is already unconnected emits no disconnected() signal, so the connection
    // deletes itself here.
    if (_socket->state() == QAbstractSocket::UnconnectedState) deleteLater();
}

}  // namespace device_simulator
