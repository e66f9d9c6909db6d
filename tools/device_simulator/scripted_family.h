#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

#include "tools/device_simulator/device_family.h"

namespace device_simulator {

// A device whose answers a test scripts, for protocol tests of clients
// (family name "scripted").
//
// Config:
//   "ports":  [{"role": "http", "port": 0, "protocol": "http"|"https"|"tcp"}]
//             (default one "http" role on an ephemeral port)
//   "routes": {"GET /path": {"status": 200, "reason": "OK",
//              "headers": [["Name", "value"], ...], "body": "...",
//              "chunked": false, "close": false}, "* /other": {...}}
//             answers of the http/https roles; unknown routes give 404
//   "raw":    {"/path": "HTTP/1.1 200 OK\r\n...", "*": "..."} raw bytes
//             written by tcp roles for an HTTP request to that path (or
//             for any request under "*"); the connection is then closed
// C++ handlers set through SimulatedDevice::withFamily win over the config.
class ScriptedFamily : public DeviceFamily {
public:
    using Json = nlohmann::ordered_json;
    using HttpHandler = std::function<SimHttpResponse(const SimHttpRequest&)>;
    using TcpHandler = std::function<TcpReply(const QString& role, const QByteArray& request)>;

    explicit ScriptedFamily(const Json& config);

    std::vector<PortDefinition> ports() const override;
    SimHttpResponse handleHttp(const SimHttpRequest& request) override;
    qsizetype tcpRequestLength(const QString& role, const QByteArray& buffer) const override;
    QString tcpRequestKey(const QString& role, const QByteArray& request) const override;
    TcpReply handleTcp(const QString& role, const QByteArray& request) override;
    void configure(const Json& patch) override;
    // {"http_requests": n, "tcp_requests": n}
    Json state() const override;

    // Handlers run on the simulator thread.
    void setHttpHandler(HttpHandler handler) { _httpHandler = std::move(handler); }
    void setTcpHandler(TcpHandler handler) { _tcpHandler = std::move(handler); }

    // The target of an HTTP request line at the start of `request`, else empty.
    static QByteArray httpTarget(const QByteArray& request);

private:
    Json _config;
    HttpHandler _httpHandler;
    TcpHandler _tcpHandler;
    int _httpRequests = 0;
    int _tcpRequests = 0;
};

}  // namespace device_simulator
