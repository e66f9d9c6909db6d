/*
 * Parses and validates range texts and keeps each range's data in one shared, immutable block. The
 * constructor reads the start and throws at once if it is bad. It computes the end once and stores
 * any end failure, which ipAddresses and length raise later. readStart and readEdges report
 * failures as values, letting parseFromString screen candidates without exceptions; raise turns a
 * stored failure into the matching exception. JSON conversion writes the query, description,
 * selection and optional settings, and fromJson rebuilds through the constructor.
 */
#include "toolkit_services/models/network_range/network_range.h"

#include "toolkit_services/exceptions/validation_exception.h"
#include "toolkit_services/util/ip_helper.h"

#include <QRegularExpressionMatchIterator>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

// An unsigned decimal port of 0 to 65535, surrounding spaces allowed.
std::optional<int> readPort(QStringView text) {
    // At most five digits after trimming, so the sum cannot overflow before the 65535 check; signs
    // and other characters are rejected.
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 65535) return std::nullopt;
    return value;
}

QString invalidRangeText() { return QStringLiteral("Invalid IPv4 range"); }

// The pieces between separators, empty ones kept; no shared regular expression,
// so ranges may be built on any thread.
QStringList splitAtSeparators(const QString& query) {
    // The tilde becomes a dash, so "A~E" splits like "A-E"; adjacent separators leave empty
    // pieces, which readEdges counts.
    QString unified = query;
    unified.replace(u'~', u'-');
    return unified.split(u'-');
}

}  // namespace

QRegularExpression NetworkRange::rangeSplitter() {
    return QRegularExpression(QStringLiteral("[-~]"));
}

NetworkRange::NetworkRange(QString query, QString description, bool isSelected,
                           std::optional<NetworkTimeoutSettings> timeouts,
                           std::optional<UnlockSettings> unlock)
{
    // The block is filled completely before it is stored in _d, so a start that throws leaves no
    // partial range.
    auto data = std::make_shared<Data>();
    data->query = std::move(query);
    data->description = std::move(description);
    data->isSelected = isSelected;
    data->unlock = std::move(unlock);
    data->timeouts = std::move(timeouts);
    const Start start = readStart(data->query);
    if (start.failure) raise(*start.failure);
    data->startIpCode = start.code;
    data->startPort = start.port;
    // The edges are a pure function of the query: computed once here, their
    // failure kept and raised on expansion, so copies never change afterwards.
    data->edges = readEdges(data->query, start);
    _d = std::move(data);
}

NetworkRange::Start NetworkRange::readStart(const QString& query) {
    const QString startText = splitAtSeparators(query).constFirst();
    const QStringList pieces = startText.split(u':');
    Start start;
    QString address = startText;
    // A bad port ends reading before the address is examined.
    if (pieces.size() > 1) {
        start.port = readPort(pieces[1]);
        if (!start.port) {
            start.failure = Failure{FailureKind::validation,
                                    QStringLiteral("Invalid start-range port")};
            return start;
        }
        address = pieces[0];
    }
    // Octets over 255 give a validation failure; any other unreadable address gives a format
    // failure carrying IpHelper's message.
    const IpHelper::Reading reading = IpHelper::read(address);
    if (reading.code && address.count(u'.') > 3) {
        // A fifth piece is a typo, not an address to read by its first four.
        start.failure = Failure{FailureKind::validation, invalidRangeText()};
    } else if (reading.code) {
        start.code = *reading.code;
    } else if (reading.over255) {
        start.failure = Failure{FailureKind::validation, IpHelper::over255Text()};
    } else {
        start.failure = Failure{FailureKind::format, reading.formatError};
    }
    return start;
}

NetworkRange::Edges NetworkRange::readEdges(const QString& query, const Start& start) {
    const QStringList pieces = splitAtSeparators(query);
    Edges edges;
    edges.first = start.code;
    edges.last = start.code;
    if (pieces.size() == 1) return edges;
    // More than one separator, as in "A-B-C" or "A~-B", is invalid.
    if (pieces.size() > 2) {
        edges.failure = Failure{FailureKind::validation, invalidRangeText()};
        return edges;
    }
    if (start.port) {
        const auto endPort = readPort(pieces[1]);
        if (!endPort || *endPort < *start.port) {
            edges.failure = Failure{FailureKind::validation,
                                    QStringLiteral("Invalid end-range port")};
            return edges;
        }
        edges.endPort = endPort;
        return edges;
    }

    const QStringList endPieces = pieces[1].split(u'.');
    if (endPieces.size() > 4) {
        edges.failure = Failure{FailureKind::validation, invalidRangeText()};
        return edges;
    }
    // The start has four pieces (it was read); the end replaces its last ones.
    QStringList endAddress = pieces[0].split(u'.');
    endAddress = endAddress.mid(0, 4 - endPieces.size()) + endPieces;
    const IpHelper::Reading reading = IpHelper::read(endAddress.join(u'.'));
    // An end code below the start is not a failure here; expansion and length treat it as empty.
    if (reading.code) {
        edges.last = *reading.code;
    } else if (reading.over255) {
        edges.failure = Failure{FailureKind::validation, IpHelper::over255Text()};
    } else {
        edges.failure = Failure{FailureKind::format, reading.formatError};
    }
    return edges;
}

// Validation failures become ValidationException with the text; format failures become
// std::invalid_argument.
void NetworkRange::raise(const Failure& failure) {
    if (failure.kind == FailureKind::validation) throw ValidationException(failure.text);
    throw std::invalid_argument(failure.text.toStdString());
}

IpAddressSequence NetworkRange::ipAddresses() const {
    if (_d->edges.failure) raise(*_d->edges.failure);
    // A port range yields one address with each port; a start port without an end port yields just
    // that port.
    if (_d->startPort) {
        return IpAddressSequence::ports(_d->startIpCode, *_d->startPort,
                                        _d->edges.endPort.value_or(*_d->startPort));
    }
    return IpAddressSequence::addresses(_d->edges.first, _d->edges.last);
}

// Counts from the edges even for a port range, whose edges both equal the start code, giving 1.
int64_t NetworkRange::length() const {
    if (_d->edges.failure) raise(*_d->edges.failure);
    return std::max<int64_t>(0, _d->edges.last - _d->edges.first + 1);
}

// Uses the stored edges rather than length(), so a range whose end failed sorts as length 0
// instead of throwing. With equal starts and lengths 256 and 1, the 256-address range comes first.
int NetworkRange::compareTo(const NetworkRange& other) const noexcept {
    if (_d->startIpCode != other._d->startIpCode) return _d->startIpCode < other._d->startIpCode ? -1 : 1;
    const auto sortLength = [](const NetworkRange& range) -> int64_t {
        if (range._d->edges.failure) return 0;
        return std::max<int64_t>(0, range._d->edges.last - range._d->edges.first + 1);
    };
    const int64_t mine = sortLength(*this);
    const int64_t theirs = sortLength(other);
    if (mine == theirs) return 0;
    return mine > theirs ? -1 : 1;
}

// The pattern takes four dotted groups of one to three digits, optionally a separator and one more
// group. Its lookarounds forbid a digit or dot beside the match, so "1.2.3.4.5" yields nothing.
std::vector<NetworkRange> NetworkRange::parseFromString(const QString& text) {
    // One per thread: a regular expression object is only reentrant.
    thread_local const QRegularExpression pattern(
        QStringLiteral(R"((?<![.\d])((\d{1,3}\.){3}\d{1,3}([-~]\d{1,3})?)(?![.\d]))"));
    std::vector<NetworkRange> ranges;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString query = matches.next().captured(1);
        // Checked without throwing, so rejected texts are not logged as errors.
        const Start start = readStart(query);
        // Skipping candidates that would fail keeps the constructor below from throwing; found
        // ranges get the default description and selection.
        if (start.failure || readEdges(query, start).failure) continue;
        ranges.emplace_back(query);
    }
    return ranges;
}

// Absent settings are written as JSON null, which fromJson reads back as absent.
nlohmann::ordered_json NetworkRange::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["query"] = _d->query.toStdString();
    json["description"] = _d->description.toStdString();
    json["isSelected"] = _d->isSelected;
    json["unlock"] = _d->unlock ? _d->unlock->toJson() : nlohmann::ordered_json(nullptr);
    json["timeouts"] = _d->timeouts ? _d->timeouts->toJson() : nlohmann::ordered_json(nullptr);
    return json;
}

NetworkRange NetworkRange::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::invalid_argument("NetworkRange: not a JSON object");
    // A missing key and an explicit null are treated alike.
    const auto field = [&json](const char* key) -> const nlohmann::ordered_json* {
        const auto found = json.find(key);
        return found == json.end() || found->is_null() ? nullptr : &*found;
    };

    const auto* query = field("query");
    if (!query || !query->is_string()) {
        throw std::invalid_argument("NetworkRange: \"query\" must be a text");
    }
    // Only query is required; description defaults to empty and isSelected to false.
    QString description;
    if (const auto* value = field("description")) {
        if (!value->is_string()) {
            throw std::invalid_argument("NetworkRange: \"description\" must be a text or null");
        }
        description = QString::fromStdString(value->get<std::string>());
    }
    bool isSelected = false;
    if (const auto* value = field("isSelected")) {
        if (!value->is_boolean()) {
            throw std::invalid_argument("NetworkRange: \"isSelected\" must be a boolean or null");
        }
        isSelected = value->get<bool>();
    }
    std::optional<UnlockSettings> unlock;
    if (const auto* value = field("unlock")) {
        if (!value->is_object()) {
            throw std::invalid_argument("NetworkRange: \"unlock\" must be an object or null");
        }
        unlock = UnlockSettings::fromJson(*value);
    }
    std::optional<NetworkTimeoutSettings> timeouts;
    if (const auto* value = field("timeouts")) {
        if (!value->is_object()) {
            throw std::invalid_argument("NetworkRange: \"timeouts\" must be an object or null");
        }
        timeouts = NetworkTimeoutSettings::fromJson(*value);
    }
    // The constructor validates the query, so a bad start throws from here.
    return NetworkRange(QString::fromStdString(query->get<std::string>()), std::move(description),
                        isSelected, std::move(timeouts), std::move(unlock));
}
