/*
 * Detects a miner family from one HTTP GET of "/" on an address. requestFor() parses "ip[:port]",
 * picks the timeouts, and precomputes as a bit mask which verdicts the unlock settings admit.
 * job() wraps run() for the worker pool; run() calls fetch() to connect, send and read one reply
 * through ReplyReader, then classify() maps the reply to a family and the mask filters it. Refused
 * connections, timeouts and malformed replies become no verdict; only descriptor-limit and budget
 * refusals throw. ReplyReader reads the head and body from the socket's buffer, consuming bytes as
 * it goes, and a fixed limit bounds each part.
 */
#include "toolkit_services/services/miner_discoverer/miner_probe.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/descriptor_limit_exception.h"
#include "toolkit_services/extensions/network_timeout_iterator_extension.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/services/miner_discoverer/probe_socket.h"
#include "toolkit_services/util/cancel_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// An answer that is not a usable HTTP reply.
struct Malformed {};

// read() throws Malformed when a seventeenth interim 1xx head arrives, so at most 16 are skipped
// before the final reply.
constexpr int kMaxInterimHeads = 16;
// A chunk-size line that reaches 1024 buffered bytes without a newline is malformed.
constexpr qsizetype kMaxChunkLine = 1024;

// Each family's enum value is a bit position in the admitted mask; an enumerator with value 2 maps
// to 4.
unsigned bit(MinerTypeEnum type) { return 1u << static_cast<unsigned>(type); }

bool holdsMethod(const std::optional<UnlockSettings>& settings, MinerTypeEnum type) {
    if (!settings) return false;
    const auto it = settings->minersUnlock.find(type);
    // A key whose method is empty does not count.
    return it != settings->minersUnlock.end() && it->second.has_value();
}

bool skipsUnknown(const std::optional<UnlockSettings>& settings) {
    // An unset skipUnknown counts as false, so unknown devices are admitted unless a source says
    // otherwise.
    return settings && settings->skipUnknown.value_or(false);
}

// The admitted-verdict bits of the families that the settings hold a method for.
unsigned familiesWithMethod(const std::optional<UnlockSettings>& settings) {
    unsigned bits = 0;
    if (!settings) return bits;
    for (const auto& [type, method] : settings->minersUnlock) {
        // unknown is left out here; requestFor() sets its bit from skipUnknown instead.
        if (type != MinerTypeEnum::unknown && method.has_value()) bits |= bit(type);
    }
    return bits;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A dotted-quad IPv4 text read as inet_pton reads it (four decimal octets,
// no leading zeros, nothing else), without converting the text first.
std::optional<std::uint32_t> parseIpv4(QStringView text) {
    std::uint32_t value = 0;
    qsizetype i = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (i >= text.size() || text[i] != u'.') return std::nullopt;
            ++i;
        }
        if (i >= text.size() || !isAsciiDigit(text[i])) return std::nullopt;
        const qsizetype start = i;
        unsigned number = 0;
        while (i < text.size() && isAsciiDigit(text[i])) {
            // number is 0 after the first digit only if that digit was 0, so "01" is rejected and
            // "0" is accepted.
            if (i > start && number == 0) return std::nullopt;  // a leading zero
            number = number * 10 + static_cast<unsigned>(text[i].unicode() - u'0');
            // Checked on every digit, so "256" fails at its third digit and a long run of digits
            // cannot overflow.
            if (number > 255) return std::nullopt;
            ++i;
        }
        value = value << 8 | number;
    }
    // Anything after the fourth octet, such as "1.2.3.4.5", is rejected.
    if (i != text.size()) return std::nullopt;
    return value;
}

bool equalsIgnoringCase(const QByteArray& a, const char* b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Reads one reply from a connection: the head, then at most maxBodyBytes of
// the body. Throws Malformed, or what the connection throws.
class ReplyReader {
public:
    // One deadline covers every wait for this reply; it is not renewed per read.
    ReplyReader(ProbeSocket& connection, Clock::time_point deadline)
        : _connection(connection), _deadline(deadline) {}

    QCoro::Task<MinerProbe::Reply> read() {
        for (int heads = 0;; ++heads) {
            if (heads > kMaxInterimHeads) throw Malformed{};
            const qsizetype end = co_await headEnd();
            // Each head is parsed from the front of the buffer and then consumed, so the body
            // starts at index 0.
            MinerProbe::Reply reply = parseHead(buffer().left(end));
            _connection.consume(end);
            // Reset because consume() removed the scanned bytes.
            _scanFrom = 0;
            if (reply.status >= 100 && reply.status < 200 && reply.status != 101) continue;
            // These replies carry no body; 101 ends here too, since every other 1xx continued
            // above.
            if (reply.status < 200 || reply.status == 204 || reply.status == 304) co_return reply;
            // Chunked framing wins over Content-Length when both are present.
            if (_chunked) {
                reply.body = co_await chunkedBody();
            } else if (_contentLength) {
                // A Content-Length above maxBodyBytes is cut to the cap, and the remaining bytes
                // are left unread.
                reply.body = co_await exactly(std::min<qint64>(*_contentLength, MinerProbe::maxBodyBytes));
            } else {
                // With no framing headers, the body runs until the peer closes or the cap is
                // reached.
                reply.body = co_await untilClosed();
            }
            co_return reply;
        }
    }

private:
    const QByteArray& buffer() const { return _connection.buffer(); }

    // Waits for more bytes; false when the peer has closed.
    QCoro::Task<bool> more() { return _connection.waitForData(_deadline); }

    // Waits until the buffer holds n bytes; a close before that is malformed.
    QCoro::Task<void> need(qsizetype n) {
        while (buffer().size() < n) {
            // A close before n bytes arrive throws Malformed.
            if (!co_await more()) throw Malformed{};
        }
    }

    // The index after the blank line that ends the head; scans new bytes only.
    QCoro::Task<qsizetype> headEnd() {
        for (;;) {
            const QByteArray& data = buffer();
            // The scan resumes at _scanFrom, so each byte is checked once across waits; both
            // "\n\n" and "\r\n\r\n" end the head.
            for (qsizetype i = _scanFrom; i < data.size(); ++i) {
                if (data[i] != '\n') continue;
                if (i >= 1 && data[i - 1] == '\n') co_return i + 1;
                if (i >= 3 && data[i - 1] == '\r' && data[i - 2] == '\n' && data[i - 3] == '\r') co_return i + 1;
            }
            _scanFrom = data.size();
            // Checked only while no end has been found, so a head longer than maxHeadBytes is
            // malformed.
            if (data.size() > MinerProbe::maxHeadBytes) throw Malformed{};
            if (!co_await more()) throw Malformed{};
        }
    }

    MinerProbe::Reply parseHead(const QByteArray& head) {
        MinerProbe::Reply reply;
        // Reset for each head, so framing headers of an interim head do not carry into the final
        // reply.
        _chunked = false;
        _contentLength.reset();
        bool first = true;
        bool lengthSeen = false;
        for (QByteArray line : head.split('\n')) {
            if (line.endsWith('\r')) line.chop(1);
            if (first) {
                first = false;
                reply.status = statusOf(line);
                continue;
            }
            // Blank lines and folded continuation lines are skipped; folded values are not joined.
            if (line.isEmpty() || line.startsWith(' ') || line.startsWith('\t')) continue;
            const auto colon = line.indexOf(':');
            // A header line with no colon, or one that starts with a colon, is malformed.
            if (colon <= 0) throw Malformed{};
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (equalsIgnoringCase(name, "www-authenticate")) {
                // The first occurrence wins; repeats are ignored.
                if (reply.wwwAuthenticate.isEmpty()) reply.wwwAuthenticate = value;
            } else if (equalsIgnoringCase(name, "location")) {
                if (reply.location.isEmpty()) reply.location = value;
            } else if (equalsIgnoringCase(name, "transfer-encoding")) {
                // Any value that contains "chunked", in any case, such as "gzip, chunked", turns
                // chunked reading on.
                if (value.toLower().contains("chunked")) _chunked = true;
            } else if (equalsIgnoringCase(name, "content-length")) {
                bool ok = false;
                const qint64 length = value.toLongLong(&ok);
                // A repeated Content-Length must agree: "10" twice passes, while "10" then "12" is
                // malformed.
                if (!ok || length < 0 || (lengthSeen && _contentLength != length)) throw Malformed{};
                lengthSeen = true;
                _contentLength = length;
            }
        }
        return reply;
    }

    static int statusOf(const QByteArray& line) {
        // Only HTTP/1.x status lines pass, and the code must be exactly three digits and at least
        // 100: "HTTP/1.1 200 OK" gives 200, while "HTTP/1.1 20 OK" is malformed.
        if (!line.startsWith("HTTP/1.")) throw Malformed{};
        const auto sp1 = line.indexOf(' ');
        if (sp1 < 0) throw Malformed{};
        const auto sp2 = line.indexOf(' ', sp1 + 1);
        // With no reason phrase, everything after the first space is taken as the code.
        const QByteArray code = line.mid(sp1 + 1, sp2 < 0 ? -1 : sp2 - sp1 - 1);
        bool ok = false;
        const int status = code.toInt(&ok);
        if (!ok || code.size() != 3 || status < 100) throw Malformed{};
        return status;
    }

    QCoro::Task<QByteArray> exactly(qint64 n) {
        co_await need(n);
        QByteArray out = buffer().left(n);
        _connection.consume(n);
        co_return out;
    }

    QCoro::Task<QByteArray> untilClosed() {
        while (buffer().size() < MinerProbe::maxBodyBytes) {
            // Here a close is the normal end of the body, not an error.
            if (!co_await more()) break;
        }
        co_return buffer().left(MinerProbe::maxBodyBytes);
    }

    QCoro::Task<QByteArray> chunkedBody() {
        QByteArray body;
        for (;;) {
            // Each pass reads one size line, then the chunk data, then its LF or CRLF.
            qsizetype lineEnd = buffer().indexOf('\n');
            while (lineEnd < 0) {
                if (buffer().size() > kMaxChunkLine) throw Malformed{};
                if (!co_await more()) throw Malformed{};
                lineEnd = buffer().indexOf('\n');
            }
            QByteArray sizeLine = buffer().left(lineEnd).trimmed();
            _connection.consume(lineEnd + 1);
            // Chunk extensions after ';' are dropped.
            if (const auto semicolon = sizeLine.indexOf(';'); semicolon >= 0) sizeLine.truncate(semicolon);
            sizeLine = sizeLine.trimmed();
            bool ok = false;
            // At most 15 hex digits are allowed, so the size fits in qint64; "1a" gives 26, and a
            // longer line is malformed.
            const qint64 size = sizeLine.size() <= 15 ? sizeLine.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0) throw Malformed{};
            if (size == 0) co_return body;
            const qint64 room = MinerProbe::maxBodyBytes - body.size();
            // When the chunk would fill or pass the cap, only the remaining room is read and the
            // body is returned, leaving later chunks and the trailer unread.
            if (size >= room) {
                co_await need(room);
                body += buffer().left(room);
                co_return body;
            }
            // The chunk and its line end.
            co_await need(size + 1);
            // need(size + 1) guaranteed at least one byte after the data, so the line end can be
            // checked.
            body += buffer().left(size);
            _connection.consume(size);
            // A bare LF is accepted as well as CRLF; anything else is malformed.
            if (buffer().startsWith('\n')) {
                _connection.consume(1);
            } else {
                co_await need(2);
                if (!buffer().startsWith("\r\n")) throw Malformed{};
                _connection.consume(2);
            }
        }
    }

    // A reference, so the reader must not outlive the socket; fetch() keeps both in one scope.
    ProbeSocket& _connection;
    Clock::time_point _deadline;
    qsizetype _scanFrom = 0;
    bool _chunked = false;
    std::optional<qint64> _contentLength;
};

}  // namespace

std::optional<MinerProbe::Request> MinerProbe::requestFor(const QString& ip, const NetworkRange& range,
                                                          const AppSettings& settings) {
    Request request;
    const auto colon = ip.indexOf(QLatin1Char(':'));
    request.host = colon < 0 ? ip : ip.left(colon);
    const auto address = parseIpv4(request.host);
    if (!address) return std::nullopt;
    request.address = *address;
    if (colon >= 0) {
        bool ok = false;
        const uint port = ip.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) return std::nullopt;
        request.port = static_cast<quint16>(port);
    }
    // Both sources are passed, the range's first, to pick each of the three durations.
    const std::vector<std::optional<NetworkTimeoutSettings>> timeouts{range.timeouts(), settings.timeouts};
    request.connectTimeout = getDurationFromSettingsList(timeouts, &NetworkTimeoutSettings::detectConnection);
    request.sendTimeout = getDurationFromSettingsList(timeouts, &NetworkTimeoutSettings::send);
    request.receiveTimeout = getDurationFromSettingsList(timeouts, &NetworkTimeoutSettings::receive);
    // isAdmitted for every verdict at once (this runs once per scanned address).
    request.admitted = familiesWithMethod(settings.unlock) | familiesWithMethod(range.unlock());
    // unknown is decided by skipUnknown rather than by a method, so it goes through isAdmitted().
    if (isAdmitted(MinerTypeEnum::unknown, settings.unlock, range.unlock())) {
        request.admitted |= bit(MinerTypeEnum::unknown);
    }
    return request;
}

std::optional<MinerTypeEnum> MinerProbe::classify(const Reply& reply) {
    // Order matters: a 200 body holding both markers gives quorrel, and any reply matching no
    // rule, such as a 404, gives unknown.
    if (reply.status == 401 && reply.wwwAuthenticate.startsWith("Digest")) return MinerTypeEnum::stockAntminer;
    if (reply.status == 200 && reply.body.contains("QuorrelOS")) return MinerTypeEnum::quorrel;
    if (reply.status == 200 && reply.body.contains("login.cgi")) return MinerTypeEnum::avalon;
    // A 307 whose Location is not https gives no verdict at all, rather than unknown.
    if (reply.status == 307) {
        if (reply.location.startsWith("https")) return MinerTypeEnum::whatsMiner;
        return std::nullopt;
    }
    return MinerTypeEnum::unknown;
}

bool MinerProbe::isAdmitted(MinerTypeEnum verdict, const std::optional<UnlockSettings>& application,
                            const std::optional<UnlockSettings>& range) {
    // unknown is admitted unless either source skips it.
    if (verdict == MinerTypeEnum::unknown) return !skipsUnknown(application) && !skipsUnknown(range);
    return holdsMethod(application, verdict) || holdsMethod(range, verdict);
}

QCoro::Task<std::optional<MinerProbe::Reply>> MinerProbe::fetch(Request request,
                                                                  std::shared_ptr<CancelSignal> cancel) {
    // The port is omitted from Host when it is 80; "Connection: close" lets an unframed body end
    // at the peer's close.
    const QByteArray head = "GET / HTTP/1.1\r\nHost: " + request.host.toUtf8() +
                            (request.port == 80 ? QByteArray() : ':' + QByteArray::number(request.port)) +
                            "\r\nConnection: close\r\n\r\n";
    std::optional<ProbeSocket::Connected> failed;
    try {
        // Closed when it goes out of scope, whatever happens.
        auto connected = co_await ProbeSocket::connect(request.address, request.port, request.connectTimeout,
                                                       std::move(cancel));
        // A null socket means connect() reported its failure inside connected, which is kept so it
        // can be checked after the try.
        if (connected.socket) {
            const auto& connection = connected.socket;
            co_await connection->send(head, request.sendTimeout);
            ReplyReader reader(*connection, Clock::now() + request.receiveTimeout);
            co_return co_await reader.read();
        }
        failed = std::move(connected);
    } catch (...) {
        // Refused, unreachable, timed out, cancelled or malformed: no answer.
    }
    // Says nothing about the device: not taken for "no device".
    const QString where = request.host + u':' + QString::number(request.port);
    // Only a failure reported through a returned Connected gets here; exceptions caught above
    // leave failed empty and give no verdict.
    if (failed && failed->failure == ProbeSocket::Failure::descriptorLimit) {
        throw DescriptorLimitException(SocketBudget::limitReachedMessage(where));
    }
    if (failed && failed->failure == ProbeSocket::Failure::budgetRefused) {
        throw DescriptorLimitException(SocketBudget::instance().refusalMessage(failed->refusal, where));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<MinerTypeEnum>> MinerProbe::run(Request request, std::shared_ptr<CancelSignal> cancel) {
    // Copied before the request is moved into fetch().
    const unsigned admitted = request.admitted;
    const std::optional<Reply> reply = co_await fetch(std::move(request), std::move(cancel));
    if (!reply) co_return std::nullopt;
    const std::optional<MinerTypeEnum> verdict = classify(*reply);
    // A family the settings do not admit also gives no verdict.
    if (!verdict || (admitted & bit(*verdict)) == 0) co_return std::nullopt;
    co_return verdict;
}

std::function<QCoro::Task<std::optional<MinerTypeEnum>>(WorkerContext)> MinerProbe::job(Request request) {
    // Each call hands run() a copy of the captured request and only the context's cancel signal;
    // callback is not used.
    return [request = std::move(request)](WorkerContext context) { return run(request, context.cancel); };
}
