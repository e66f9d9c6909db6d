#pragma once

#include "toolkit_services/models/network_range/ip_address_sequence.h"
#include "toolkit_services/models/settings/network_timeout_settings.h"
#include "toolkit_services/models/settings/unlock_settings.h"

#include <QRegularExpression>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The operator's unit of scanning: a range text with a description, a selection
// flag and optional settings of its own. Forms: "A", "A:P", "A-E" (E replaces
// the last one to four pieces of A), "A:P-Q"; "~" is the same as "-".
// The start is validated at construction; the end is checked when the range is
// expanded (ipAddresses, length). Immutable and copyable, safe to read from any thread.
// Copies share one block: a discovery keeps a range per address.
class NetworkRange {
public:
    // The pattern of the two range separators, "-" and "~" (a new object per call).
    static QRegularExpression rangeSplitter();

    // Throws ValidationException ("Invalid start-range port", "Invalid IPv4 range"
    // for a start of more than four dotted pieces, or the over-255 text), or
    // std::invalid_argument for a start address that is not four dotted numbers.
    explicit NetworkRange(QString query, QString description = QString(), bool isSelected = false,
                          std::optional<NetworkTimeoutSettings> timeouts = std::nullopt,
                          std::optional<UnlockSettings> unlock = std::nullopt);

    // A moved-from range still reads as the range it was.
    NetworkRange(const NetworkRange&) = default;
    NetworkRange& operator=(const NetworkRange&) = default;

    const QString& query() const { return _d->query; }
    const QString& description() const { return _d->description; }
    bool isSelected() const { return _d->isSelected; }
    const std::optional<UnlockSettings>& unlock() const { return _d->unlock; }
    const std::optional<NetworkTimeoutSettings>& timeouts() const { return _d->timeouts; }
    // Code of the first address.
    int64_t startIpCode() const { return _d->startIpCode; }
    // The first port when the range names ports.
    std::optional<int> startPort() const { return _d->startPort; }
    // The last port of a valid port range.
    std::optional<int> endPort() const { return _d->edges.endPort; }

    // The addresses ("A" texts, or "A:P" for a port range; addresses are rebuilt
    // from their codes, so 010.0.0.1 gives 10.0.0.1), generated lazily.
    // Throws the end's failure: ValidationException ("Invalid end-range port",
    // "Invalid IPv4 range", the over-255 text) or std::invalid_argument.
    IpAddressSequence ipAddresses() const;

    // The number of addresses, never below 0; a port range counts 1.
    // Throws as ipAddresses does.
    int64_t length() const;

    // By startIpCode ascending; on a tie the longer range first. Never throws:
    // a range whose end fails counts as length 0 here.
    int compareTo(const NetworkRange& other) const noexcept;
    // Strict weak order of compareTo.
    bool operator<(const NetworkRange& other) const noexcept { return compareTo(other) < 0; }

    // Every range found in free text: dotted quads, optionally with "-" or "~" and
    // one last piece; texts that do not make a range that expands are dropped.
    static std::vector<NetworkRange> parseFromString(const QString& text);

    // {"query", "description", "isSelected", "unlock", "timeouts"} (absent settings as null).
    nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument for a malformed object, and the constructor's
    // failures for an invalid "query".
    static NetworkRange fromJson(const nlohmann::ordered_json& json);

    // The query.
    QString toString() const { return _d->query; }

private:
    enum class FailureKind { validation, format };
    struct Failure {
        FailureKind kind;
        QString text;
    };
    // Both edges and the end port, or the failure of the end.
    struct Edges {
        int64_t first = 0;
        int64_t last = 0;
        std::optional<int> endPort;
        std::optional<Failure> failure;
    };
    struct Start {
        int64_t code = 0;
        std::optional<int> port;
        std::optional<Failure> failure;
    };

    static Start readStart(const QString& query);
    static Edges readEdges(const QString& query, const Start& start);
    [[noreturn]] static void raise(const Failure& failure);

    struct Data {
        QString query;
        QString description;
        bool isSelected = false;
        std::optional<UnlockSettings> unlock;
        std::optional<NetworkTimeoutSettings> timeouts;
        int64_t startIpCode = 0;
        std::optional<int> startPort;
        Edges edges;
    };
    std::shared_ptr<const Data> _d;
};
