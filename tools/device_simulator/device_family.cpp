/*
 * Default behaviour for families: HTTP answers 404. Raw TCP requests are framed as a balanced JSON
 * object or else a newline-ended line, keyed by their trimmed text, and answered with an empty
 * reply.
 */
#include "tools/device_simulator/device_family.h"

namespace device_simulator {

SimHttpResponse DeviceFamily::handleHttp(const SimHttpRequest&) {
    return SimHttpResponse::text(404, "Not Found");
}

// After leading whitespace the buffer must start with '{'. Braces and brackets share one depth
// counter, and text inside quotes (with backslash escapes) is skipped. Example: {"a":"}"} returns
// 9.
qsizetype DeviceFamily::balancedJsonLength(const QByteArray& buffer) {
    qsizetype start = 0;
    while (start < buffer.size() && (buffer[start] == ' ' || buffer[start] == '\n' || buffer[start] == '\r' ||
                                     buffer[start] == '\t')) {
        ++start;
    }
    if (start >= buffer.size() || buffer[start] != '{') return 0;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = start; i < buffer.size(); ++i) {
        const char c = buffer[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) return i + 1;
        }
    }
    return 0;
}

qsizetype DeviceFamily::tcpRequestLength(const QString&, const QByteArray& buffer) const {
    if (const qsizetype n = balancedJsonLength(buffer); n > 0) return n;
    // A buffer starting with '{' waits for the object to close, even across newlines; any other
    // text is one request up to and including the first '\n'.
    if (const qsizetype nl = buffer.indexOf('\n'); nl >= 0 && !buffer.trimmed().startsWith('{')) return nl + 1;
    return 0;
}

QString DeviceFamily::tcpRequestKey(const QString&, const QByteArray& request) const {
    return QString::fromUtf8(request.trimmed());
}

TcpReply DeviceFamily::handleTcp(const QString&, const QByteArray&) {
    return TcpReply{};
}

quint16 DeviceFamily::boundPort(const QString& role) const {
    const auto it = _ports.find(role);
    return it == _ports.end() ? 0 : it->second;
}

}  // namespace device_simulator
