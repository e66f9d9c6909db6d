/*
 * Talks to a stock Antminer's CGI endpoints with HTTP Digest authentication. Each public call
 * takes the login and password from credentials() and packs them, with a copy of the client and
 * the request, into an Exchange. It then hands job() to the repository's isolated executors. On
 * the worker, perform() first fetches a fresh challenge, adds the authorization header when it
 * gets one, and sends the request with a parser that turns the response into the result. The reads
 * and the reboot go through the safe executor; both configuration posts go through the throwing
 * one.
 */
#include "toolkit_services/repositories/antminer/antminer_repository.h"

#include <QRegularExpression>

#include <exception>
#include <functional>
#include <stdexcept>

#include "toolkit_services/repositories/base/http_job.h"
#include "toolkit_services/repositories/base/http_request.h"
#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"
#include "toolkit_services/util/bounded_json_parser.h"

using nlohmann::ordered_json;

namespace {

// What one request needs on the worker, copied there.
struct Exchange {
    HttpClient client;
    HttpRequest request;
    QString method;  // "get" or "post", for the digest
    QString username;
    QString password;
};

template <typename R>
QCoro::Task<R> perform(Exchange exchange, std::shared_ptr<CancelSignal> cancel,
                       std::function<R(const HttpResponse&)> parse) {
    // Every request makes its own challenge.
    auto digest = co_await AntminerRepository::_createDigestAuthentication(
        exchange.client, exchange.username, exchange.password, cancel);
    // Without a digest, the request goes out with no authorization header and the device's answer
    // decides the outcome. This happens when the challenge request fails or its response carries
    // no usable Digest header.
    if (digest) {
        exchange.request.addHeader("authorization", digest->authenticate(exchange.method, exchange.request.path).toUtf8());
    }
    co_return co_await HttpJob<QuorrelApiException>::send<R>(std::move(exchange.client), std::move(exchange.request),
                                                             std::move(cancel), std::move(parse));
}

// One request on the worker pool; the function captures copies only.
template <typename R>
std::function<QCoro::Task<R>(WorkerContext)> job(Exchange exchange, std::function<R(const HttpResponse&)> parse) {
    // The lambda's captures are const, so each run copies the exchange into perform(). The header
    // that perform() adds therefore never piles up in the captured request.
    return [exchange = std::move(exchange), parse = std::move(parse)](WorkerContext context) {
        return perform<R>(exchange, context.cancel, parse);
    };
}

ordered_json bodyJson(const HttpResponse& response) {
    // The body goes through the bounded parser, so a malformed body throws inside the job.
    const QByteArray utf8 = response.text().toUtf8();
    return BoundedJsonParser::parse(utf8);
}

template <typename Dto>
Dto readRecord(const HttpResponse& response) {
    return Dto::fromJson(bodyJson(response));
}

// Turns one configuration value into form text: strings as they are, booleans as true or false,
// and anything else as its JSON text. For example, 5 becomes 5 and null becomes null.
QString entryText(const ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value.dump());
}

}  // namespace

AntminerRepository::AntminerRepository(QString ip, TimeoutList timeouts, std::optional<UnlockSettings> unlockSettings)
    : Repository(std::move(timeouts)), _ip(std::move(ip)), _unlockSettings(std::move(unlockSettings)) {
    HttpClientOptions options;
    // The base URL is plain http on the given address. The three timeouts come from the Repository
    // settings.
    options.baseUrl = QStringLiteral("http://") + _ip;
    options.connectTimeout = connectTimeout();
    options.sendTimeout = sendTimeout();
    options.receiveTimeout = receiveTimeout();
    _client = HttpClient(std::move(options));
}

void AntminerRepository::setUnlockSettings(std::optional<UnlockSettings> unlockSettings) {
    _unlockSettings = std::move(unlockSettings);
}

void AntminerRepository::setTimeoutSettings(TimeoutList timeouts) {
    Repository::setTimeoutSettings(std::move(timeouts));
    // The client keeps the options it was built with, so the new timeouts must be pushed to it
    // here.
    _client.setConnectTimeout(connectTimeout());
    _client.setSendTimeout(sendTimeout());
    _client.setReceiveTimeout(receiveTimeout());
}

std::pair<QString, QString> AntminerRepository::credentials() const {
    // Looks up the stock Antminer entry; settings without one give no method.
    auto methodOf = [](const UnlockSettings& settings) -> std::optional<UnlockMethod> {
        const auto it = settings.minersUnlock.find(MinerTypeEnum::stockAntminer);
        return it != settings.minersUnlock.end() ? it->second : std::nullopt;
    };
    const std::optional<UnlockMethod> configured =
        _unlockSettings ? methodOf(*_unlockSettings) : std::optional<UnlockMethod>();
    const std::optional<UnlockMethod> builtIn = methodOf(UnlockSettings::defaults());
    // Falls back field by field. A configured login with no configured password gives that login
    // and the built-in password; a field that neither source has gives an empty text.
    auto pick = [&](std::optional<QString> UnlockMethod::*field) {
        if (configured && (*configured).*field) return *((*configured).*field);
        if (builtIn && (*builtIn).*field) return *((*builtIn).*field);
        return QString();
    };
    return {pick(&UnlockMethod::login), pick(&UnlockMethod::password)};
}

std::optional<DigestAuthentication> AntminerRepository::digestFromChallenge(const HttpResponse& response,
                                                                            const QString& username,
                                                                            const QString& password) {
    QString challenge;
    // Takes the first value that starts with Digest. A response without one leaves the challenge
    // empty, and an empty challenge matches neither pattern below.
    for (const QByteArray& value : response.headerValues("www-authenticate")) {
        if (value.startsWith("Digest")) {
            challenge = QString::fromUtf8(value);
            break;
        }
    }
    static const QRegularExpression realmPattern(QStringLiteral("realm=\"([^\"]*)\""));
    static const QRegularExpression noncePattern(QStringLiteral("nonce=\"([^\"]*)\""));
    const auto realm = realmPattern.match(challenge);
    const auto nonce = noncePattern.match(challenge);
    if (!realm.hasMatch() || !nonce.hasMatch()) return std::nullopt;
    // Only both values empty gives none. For example, an empty realm with a non-empty nonce still
    // yields a digest.
    if (realm.captured(1).isEmpty() && nonce.captured(1).isEmpty()) return std::nullopt;
    return DigestAuthentication(username, password, realm.captured(1), nonce.captured(1));
}

QCoro::Task<std::optional<DigestAuthentication>> AntminerRepository::_createDigestAuthentication(
    HttpClient client, QString username, QString password, std::shared_ptr<CancelSignal> cancel) {
    HttpRequest request("GET", QString());
    // An unauthorized status is expected here, so every status counts as an answer rather than an
    // error.
    request.acceptAllStatuses = true;
    std::optional<HttpResponse> response;
    try {
        response = co_await client.send(request, cancel);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return digestFromChallenge(*response, username, password);
}

QCoro::Task<std::optional<MinerTypeDto>> AntminerRepository::minerType() const {
    const auto [login, password] = credentials();
    HttpRequest request("GET", QStringLiteral("/cgi-bin/miner_type.cgi"));
    // Replaces the client's receive timeout with longTimeout() for this request only.
    request.receiveTimeout = longTimeout();
    return _isolatedExecuteSafe<MinerTypeDto>(job<MinerTypeDto>(
        Exchange{_client, std::move(request), QStringLiteral("get"), login, password},
        &readRecord<MinerTypeDto>));
}

QCoro::Task<std::optional<AntminerSystemInfoDto>> AntminerRepository::getSystemInfo() const {
    const auto [login, password] = credentials();
    HttpRequest request("GET", QStringLiteral("/cgi-bin/get_system_info.cgi"));
    return _isolatedExecuteSafe<AntminerSystemInfoDto>(job<AntminerSystemInfoDto>(
        Exchange{_client, std::move(request), QStringLiteral("get"), login, password},
        &readRecord<AntminerSystemInfoDto>));
}

QCoro::Task<std::optional<AntminerConfDto>> AntminerRepository::getMinerConfig() const {
    const auto [login, password] = credentials();
    HttpRequest request("GET", QStringLiteral("/cgi-bin/get_miner_conf.cgi"));
    return _isolatedExecuteSafe<AntminerConfDto>(job<AntminerConfDto>(
        Exchange{_client, std::move(request), QStringLiteral("get"), login, password},
        &readRecord<AntminerConfDto>));
}

QCoro::Task<void> AntminerRepository::reboot() const {
    const auto [login, password] = credentials();
    HttpRequest request("GET", QStringLiteral("/cgi-bin/reboot.cgi"));
    request.receiveTimeout = longTimeout();
    // Any answer counts as success and the safe executor absorbs failures, so the awaited value is
    // discarded.
    auto running = _isolatedExecuteSafe<bool>(
        job<bool>(Exchange{_client, std::move(request), QStringLiteral("get"), login, password},
                  [](const HttpResponse&) { return true; }));
    co_await running;
}

QCoro::Task<QString> AntminerRepository::setMinerConfigForm(AntminerConfDto conf) const {
    const auto [login, password] = credentials();
    HttpRequest request("POST", QStringLiteral("/cgi-bin/set_miner_conf.cgi"));
    request.body = configurationForm(conf);
    request.addHeader("Content-Type", "application/json");
    request.receiveTimeout = longTimeout();
    // Uses the throwing executor, so a failed post reaches the caller. The answer comes back as
    // raw text.
    return isolatedExecute<QString>(
        job<QString>(Exchange{_client, std::move(request), QStringLiteral("post"), login, password},
                     [](const HttpResponse& response) { return response.text(); }));
}

QCoro::Task<AntminerConfigResponseDto> AntminerRepository::setMinerConfig(AntminerConfDto conf) const {
    const auto [login, password] = credentials();
    HttpRequest request("POST", QStringLiteral("/cgi-bin/set_miner_conf.cgi"));
    // Sends the configuration's own JSON instead of the form. The answer is parsed as
    // AntminerConfigResponseDto, and a parse failure propagates.
    request.setJsonBody(conf.toJson());
    request.receiveTimeout = longTimeout();
    return isolatedExecute<AntminerConfigResponseDto>(job<AntminerConfigResponseDto>(
        Exchange{_client, std::move(request), QStringLiteral("post"), login, password},
        &readRecord<AntminerConfigResponseDto>));
}

QByteArray AntminerRepository::configurationForm(const AntminerConfDto& conf) {
    std::vector<std::pair<QString, QString>> entries;
    // There are always three pool slots. A slot past the end of the list is sent as an empty url,
    // user and pw, and pools beyond the third are left out.
    for (std::size_t slot = 0; slot < 3; ++slot) {
        const AntminerPoolDto pool = slot < conf.pools.size() ? conf.pools[slot] : AntminerPoolDto{};
        const QString prefix = QStringLiteral("pool%1").arg(slot + 1);
        entries.emplace_back(prefix + QStringLiteral("url"), pool.url);
        entries.emplace_back(prefix + QStringLiteral("user"), pool.user);
        entries.emplace_back(prefix + QStringLiteral("pw"), pool.pass);
    }
    const ordered_json json = conf.toJson();
    // Entries follow the JSON's key order. The pools array is skipped because the slots above
    // already carry it.
    for (const auto& [key, value] : json.items()) {
        if (key == "pools") continue;
        entries.emplace_back(QString::fromStdString(key), entryText(value));
    }
    QByteArray form;
    for (const auto& [key, value] : entries) {
        if (!form.isEmpty()) form += '&';
        QString name = key;
        // Hyphens become underscores in the name, so a key "a-b" is sent as _ant_a_b.
        name.replace(u'-', u'_');
        form += "_ant_" + HttpRequest::encodeFormComponent(name) + '=' + HttpRequest::encodeFormComponent(value);
    }
    return form;
}
