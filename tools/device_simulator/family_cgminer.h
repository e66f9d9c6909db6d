#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

#include "tools/device_simulator/device_family.h"

namespace device_simulator {

// A device that answers the cgminer API on TCP port 4028 (role "cgminer")
// and a plain web page on port 80 (role "http") with no family marker.
//
// A request ends with its balanced JSON object ({"command":"stats"}); the
// answer is followed by a NUL byte (unless "nul" is false; never after a
// "raw", "cut" or "plain" reply) and the
// connection is closed. Configuration (every key optional):
//   "description": "cgminer 4.11.1"        STATUS "Description"
//   "layout": "stock" | "quorrel" | "avalon" | "none"
//                                          the built-in "STATS" list used when "stats" is absent
//   "stats":      [ ... ]                  the "STATS" list as served
//   "summary":    { ... }                  the one object of the "SUMMARY" list
//   "devdetails": [ ... ]                  the "DEVDETAILS" list
//   "nul": true
//   "replies": { "<command>": { "mode": ..., ... } }   damaged answers per command:
//       "normal"
//       "glued"     list elements of the answer written with "}{" between them
//       "cut"       the answer cut right after the text "cut_after", or after "cut_at" characters
//       "plain"     the plain-text form STATUS=S,When=..,Code=..,Msg=..,Description=..
//                   (without the "|" and NUL that real devices add)
//       "error"     a "STATUS" entry "E" with "msg" (default "Error")
//       "denied"    the access-denied answer (STATUS "E", Code 45)
//       "raw"       the bytes of "text", as given
//       "empty"     close without sending anything
//       "silent"    accept the command and never answer nor close
//       "oversize"  a valid answer padded to "bytes" bytes
//   "http": { "status": 404, "content_type": "text/html", "body": "..." }
class CgminerFamily : public DeviceFamily {
public:
    using Json = nlohmann::ordered_json;

    explicit CgminerFamily(Json config);

    std::vector<PortDefinition> ports() const override;
    SimHttpResponse handleHttp(const SimHttpRequest& request) override;
    QString tcpRequestKey(const QString& role, const QByteArray& request) const override;
    TcpReply handleTcp(const QString& role, const QByteArray& request) override;
    void configure(const Json& patch) override;
    Json state() const override;

    // The built-in "STATS" list of a layout.
    static Json defaultStats(const QString& layout);
    static Json defaultSummary();
    static Json defaultDevDetails();

    // The answer object to a command, before any damage.
    Json answer(const QString& command) const;

private:
    Json statusEntry(const QString& status, int code, const QString& msg) const;
    QByteArray damaged(const QString& command, const Json& reply) const;

    Json _config;
    std::map<QString, int> _served;
};

}  // namespace device_simulator
