#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit_services/dto/miner/whats_miner/whats_miner_pools.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats_overview.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/repository.h"
#include "toolkit_services/repositories/whats_miner/whats_miner_api_exception.h"

// The client of the device's web interface under "https://<address>/cgi-bin/luci".
// The device presents a self-signed certificate, so any certificate is
// accepted; redirects are not followed. Every request runs on the worker
// pool on a copy of the client. The reads give no answer on any failure; the
// writes raise WhatsMinerApiException (or a worker pool failure).
class WhatsMinerRepository : public Repository {
public:
    // The miner's session headers (the cookie), or none. Secrets: never logged.
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    // A larger page is no device page (real ones take a few tens of KiB): it
    // reads as a failed read.
    static constexpr qsizetype maxPageBytes = 1024 * 1024;

    WhatsMinerRepository(const QString& address, TimeoutList timeouts);

    // Also applies the new connect, send and receive timeouts to the client.
    void setTimeoutSettings(TimeoutList timeouts) override;

    const HttpClient& client() const { return _client; }

    // POST "/" with the login form; every status is let through. The values of
    // the reply's "set-cookie" headers, or none on failure.
    QCoro::Task<std::optional<QList<QByteArray>>> getSession(QString login, std::optional<QString> password) const;
    QCoro::Task<std::optional<WhatsMinerStats>> status(Headers headers) const;
    QCoro::Task<std::optional<WhatsMinerStatsOverview>> statusOverview(Headers headers) const;
    QCoro::Task<std::optional<WhatsMinerPools>> getPools(Headers headers) const;

    // Posts the 13-field pool form of the first three pools (fewer fail with
    // "Unknown error" before anything is sent). The pools of the returned page.
    QCoro::Task<std::optional<WhatsMinerPools>> setPools(Headers headers, WhatsMinerPools pools) const;
    QCoro::Task<void> restartPools(QString token, Headers headers) const;
    QCoro::Task<void> reboot(QString token, Headers headers) const;
    QCoro::Task<void> restartCgminer(Headers headers) const;

    // Each name and value percent-encoded as a URI component, "=" between
    // them, "&" between the fields, in the given order.
    static QByteArray _createUrlEncodedForm(const std::vector<std::pair<QString, QString>>& fields);
    // The pool form: token, submit, apply, coin type, then url, user and
    // password of pools 1 to 3. Throws std::invalid_argument with fewer pools.
    static std::vector<std::pair<QString, QString>> poolForm(const WhatsMinerPools& pools);

private:
    HttpClient _client;
};
