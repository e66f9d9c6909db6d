#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace device_simulator {

// One injected fault of a simulated device. A rule matches by port role,
// method and path (all optional; a path ending in '*' is a prefix). For raw
// TCP ports the "path" is the request key that the family gives.
//
// Kinds:
//  refuse         a rule without method and path closes the role's listener
//                 (nothing listens, connects are refused); with a path: the
//                 connection is closed as soon as the request is read
//  silent         read the request, never answer, keep the connection open
//  delay          answer normally after delayMs
//  truncate       send only the first truncateAt bytes of the reply (half
//                 when negative), then close
//  malformed      replace the reply body with `body` (default "{\"broken\": ")
//  errorStatus    answer `status` with `body` and `contentType` instead
//  closeWithoutReply  close the connection once the request is read
//  stallRead      stop reading the request after its headers (the client's
//                 send stalls once the socket buffers are full)
// Hostile transports (see HostileTransport):
//  interimFlood   interim "100 Continue" heads without end, one every delayMs
//                 (0: as fast as the client takes them); http roles only
//  flood          once the request head is read: stop reading and send a reply
//                 head (`body`, default one without a length), then filler
//                 bytes without end (raw TCP: `body`, then filler), as fast as
//                 the client takes them or 16 KiB every delayMs
//  closeDelimited the reply without a length, ended by closing; over TLS the
//                 close is the close_notify alone and the TCP connection stays
//                 open until the client closes it; http roles only
//  rawReply       the bytes of `body` as the whole reply, then close
//  reset          the first truncateAt bytes of the reply (half when
//                 negative), then a connection reset
//  trickle        the reply one byte per write, one every delayMs, then close
//  redirect       answer `status` when it is a 3xx (else 307) with the header
//                 "Location: <location>"; http roles only
struct FaultRule {
    enum Kind {
        refuse,
        silent,
        delay,
        truncate,
        malformed,
        errorStatus,
        closeWithoutReply,
        stallRead,
        interimFlood,
        flood,
        closeDelimited,
        rawReply,
        reset,
        trickle,
        redirect,
    };

    Kind kind = errorStatus;
    QString role;      // empty: every role
    QByteArray method; // empty: any
    QString path;      // empty: any; "prefix*" matches by prefix
    int delayMs = 0;
    int status = 500;
    QByteArray contentType = "text/plain";
    QByteArray body;
    QByteArray location;
    qsizetype truncateAt = -1;
    int times = -1;    // how many requests it applies to; -1 without end

    // A rule of the given kind for a path (all paths when empty).
    static FaultRule make(Kind kind, QString path = {}, QByteArray method = {}) {
        FaultRule rule;
        rule.kind = kind;
        rule.path = std::move(path);
        rule.method = std::move(method);
        return rule;
    }

    bool isListenerRefusal() const { return kind == refuse && method.isEmpty() && path.isEmpty(); }
    bool matches(const QString& role, const QByteArray& method, const QString& path) const;

    // {"kind": "delay", "role": "http", "method": "GET", "path": "/api/v1/summary",
    //  "delay_ms": 500, "status": 500, "content_type": "text/plain", "body": "...",
    //  "location": "http://127.0.0.9/", "truncate_at": 10, "times": 1}
    static FaultRule fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    static Kind kindFromName(const QString& name);
    static const char* kindName(Kind kind);
};

}  // namespace device_simulator
