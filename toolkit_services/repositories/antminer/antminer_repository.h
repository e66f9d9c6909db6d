#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

#include "toolkit_services/dto/miner/antminer/antminer_conf_dto.h"
#include "toolkit_services/dto/miner/antminer/antminer_config_response_dto.h"
#include "toolkit_services/dto/miner/antminer/antminer_system_info_dto.h"
#include "toolkit_services/dto/miner/antminer/miner_type_dto.h"
#include "toolkit_services/models/settings/unlock_settings.h"
#include "toolkit_services/repositories/antminer/digest_authentication.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/repository.h"

class CancelSignal;

// The client of a stock Antminer's CGI programs under "http://<ip>/cgi-bin/",
// protected by HTTP Digest authentication. Every request runs on the worker
// pool on a copy of the client and first makes its own challenge (a GET of
// the base address), so each one sends nc 00000001. The reads and the reboot
// give no answer on any failure; the two configuration POSTs raise
// QuorrelApiException (or a worker pool failure). The login and password
// never reach a log line or an error text.
class AntminerRepository : public Repository {
public:
    // unlockSettings: the application's, source of the login and password.
    AntminerRepository(QString ip, TimeoutList timeouts, std::optional<UnlockSettings> unlockSettings);

    const QString& ip() const { return _ip; }
    const HttpClient& client() const { return _client; }

    const std::optional<UnlockSettings>& unlockSettings() const { return _unlockSettings; }
    void setUnlockSettings(std::optional<UnlockSettings> unlockSettings);
    // Also applies the new connect, send and receive timeouts to the client.
    void setTimeoutSettings(TimeoutList timeouts) override;

    // The login and password of the unlock method for stock Antminers, each
    // missing one from the built-in defaults, else empty.
    std::pair<QString, QString> credentials() const;

    QCoro::Task<std::optional<MinerTypeDto>> minerType() const;
    QCoro::Task<std::optional<AntminerSystemInfoDto>> getSystemInfo() const;
    QCoro::Task<std::optional<AntminerConfDto>> getMinerConfig() const;
    // Never fails.
    QCoro::Task<void> reboot() const;
    // Posts the "_ant_" form; the answer's body text.
    QCoro::Task<QString> setMinerConfigForm(AntminerConfDto conf) const;
    // Posts the configuration JSON.
    QCoro::Task<AntminerConfigResponseDto> setMinerConfig(AntminerConfDto conf) const;

    // The form body: pool1url, pool1user, pool1pw ... pool3pw (a pool the
    // configuration lacks as empty texts), then every entry of the
    // configuration JSON but "pools", each as "_ant_<key with '-' as '_'>=<value>",
    // URI-component encoded, joined by "&".
    static QByteArray configurationForm(const AntminerConfDto& conf);

    // The digest of a challenge answer: realm and nonce from the first
    // "www-authenticate" value that begins with "Digest"; none without both.
    static std::optional<DigestAuthentication> digestFromChallenge(const HttpResponse& response,
                                                                   const QString& username,
                                                                   const QString& password);
    // GETs the base address (any status) and reads its challenge; none on any failure.
    static QCoro::Task<std::optional<DigestAuthentication>> _createDigestAuthentication(
        HttpClient client, QString username, QString password, std::shared_ptr<CancelSignal> cancel);

private:
    QString _ip;
    HttpClient _client;
    std::optional<UnlockSettings> _unlockSettings;
};
