/*
 * Implements the web interface client over HTTPS. Requests are built as GET pages or url-encoded
 * form POSTs, given checkStatus and a parser, and run on the worker pool. Page reads give none on
 * failure, while actions raise WhatsMinerApiException. Pages are parsed as HTML only within
 * maxPageBytes. Pool changes go through poolForm, which needs three pools.
 */
#include "toolkit_services/repositories/whats_miner/whats_miner_repository.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "toolkit_services/repositories/base/http_job.h"

using WebHeaders = WhatsMinerRepository::Headers;

namespace {

using WebJob = HttpJob<WhatsMinerApiException>;

// Only a reply with a status of 200..399 goes on to be parsed.
void checkStatus(const HttpResponse& response) {
    // For example, 302 passes and has its body parsed, while 199 or 404 throws the status error.
    if (response.statusCode < 200 || response.statusCode > 399) throw WhatsMinerApiException::fromResponse(response);
}

// One request on the worker pool, its status checked.
template <typename R>
std::function<QCoro::Task<R>(WorkerContext)> job(HttpClient client, HttpRequest request,
                                                 std::function<R(const HttpResponse&)> parse) {
    // checkStatus is handed to the job alongside the parser, so a refused status throws before
    // parsing.
    return WebJob::job<R>(std::move(client), std::move(request), std::move(parse), &checkStatus);
}

HttpRequest formRequest(QString path, const WebHeaders& headers, const std::vector<std::pair<QString, QString>>& fields) {
    HttpRequest request = WebJob::makeRequest("POST", std::move(path), headers);
    request.addHeader("content-type", "application/x-www-form-urlencoded");
    // The content-type header and the encoded body are set together; the body comes from
    // _createUrlEncodedForm.
    request.body = WhatsMinerRepository::_createUrlEncodedForm(fields);
    return request;
}

template <typename Record>
QCoro::Task<std::optional<Record>> pageRead(HttpClient client, QString path, WebHeaders headers,
                                            std::function<Record(const HttpResponse&)> parse) {
    // Any failure, including an oversized page or a parser exception, gives none.
    return Repository::_isolatedExecuteSafe<Record>(
        job<Record>(std::move(client), WebJob::makeRequest("GET", std::move(path), headers), std::move(parse)));
}

// The text of a page within the size a device page can have; throws beyond it.
QString pageText(const HttpResponse& response) {
    // A body of exactly maxPageBytes is still accepted; only a larger one throws.
    if (response.body.size() > WhatsMinerRepository::maxPageBytes) {
        throw std::invalid_argument("the page is larger than " + std::to_string(WhatsMinerRepository::maxPageBytes) +
                                    " bytes");
    }
    return response.text();
}

// A page larger than a device page holds no pools.
std::optional<WhatsMinerPools> poolsOf(const HttpResponse& response) {
    // Returns none where pageText would throw, so an oversized reply reads the same as a page
    // without pool inputs.
    if (response.body.size() > WhatsMinerRepository::maxPageBytes) return std::nullopt;
    return WhatsMinerPools::fromHtml(response.text());
}

}  // namespace

WhatsMinerRepository::WhatsMinerRepository(const QString& address, TimeoutList timeouts)
    : Repository(std::move(timeouts)) {
    HttpClientOptions options;
    options.baseUrl = QStringLiteral("https://") + address + QStringLiteral("/cgi-bin/luci");
    options.connectTimeout = connectTimeout();
    options.sendTimeout = sendTimeout();
    options.receiveTimeout = receiveTimeout();
    // Redirects are not followed, so a 3xx reply is treated as a success with its own body.
    options.followRedirects = false;
    // The device's certificate is self-signed.
    options.acceptAnyCertificate = true;
    options.acceptAllStatuses = false;
    _client = HttpClient(std::move(options));
}

void WhatsMinerRepository::setTimeoutSettings(TimeoutList timeouts) {
    Repository::setTimeoutSettings(std::move(timeouts));
    _client.setConnectTimeout(connectTimeout());
    _client.setSendTimeout(sendTimeout());
    _client.setReceiveTimeout(receiveTimeout());
}

QByteArray WhatsMinerRepository::_createUrlEncodedForm(const std::vector<std::pair<QString, QString>>& fields) {
    // Fields are joined with '&', with names and values each encoded: {("a","1"),("b","2")} gives
    // "a=1&b=2". An empty list gives empty bytes.
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += HttpRequest::encodeFormComponent(name) + '=' + HttpRequest::encodeFormComponent(value);
    }
    return out;
}

std::vector<std::pair<QString, QString>> WhatsMinerRepository::poolForm(const WhatsMinerPools& pools) {
    // Only the first three pools are sent; any more are ignored.
    if (pools.pools.size() < 3) throw std::invalid_argument("the pool form needs three pools");
    std::vector<std::pair<QString, QString>> fields{
        {QStringLiteral("token"), pools.token},
        {QStringLiteral("cbi.submit"), QStringLiteral("1")},
        {QStringLiteral("cbi.apply"), QStringLiteral("Save & Apply")},
        {QStringLiteral("cbid.pools.default.coin_type"), pools.coinType},
    };
    for (int i = 0; i < 3; ++i) {
        // For i = 1 this gives "cbid.pools.default.pool2", and that pool's fields then follow as
        // "...pool2url", "...pool2user" and "...pool2pw".
        const QString prefix = QStringLiteral("cbid.pools.default.pool") + QString::number(i + 1);
        const MinerPool& pool = pools.pools[static_cast<std::size_t>(i)];
        fields.emplace_back(prefix + QStringLiteral("url"), pool.url);
        fields.emplace_back(prefix + QStringLiteral("user"), pool.user);
        fields.emplace_back(prefix + QStringLiteral("pw"), pool.password);
    }
    return fields;
}

QCoro::Task<std::optional<QList<QByteArray>>> WhatsMinerRepository::getSession(QString login,
                                                                               std::optional<QString> password) const {
    // Login sends no headers. A missing password is sent as an empty value.
    HttpRequest request = formRequest(QStringLiteral("/"), {},
                                      {{QStringLiteral("luci_username"), login},
                                       {QStringLiteral("luci_password"), password.value_or(QString())}});
    // This request overrides the client's acceptAllStatuses = false. The result is every
    // set-cookie value of the reply, which may be an empty list.
    request.acceptAllStatuses = true;
    return _isolatedExecuteSafe<QList<QByteArray>>(job<QList<QByteArray>>(
        _client, std::move(request), [](const HttpResponse& response) { return response.headerValues("set-cookie"); }));
}

QCoro::Task<std::optional<WhatsMinerStats>> WhatsMinerRepository::status(WebHeaders headers) const {
    return pageRead<WhatsMinerStats>(_client, QStringLiteral("/admin/status/cgminerstatus"), std::move(headers),
                                     [](const HttpResponse& response) { return WhatsMinerStats::fromHtml(pageText(response)); });
}

QCoro::Task<std::optional<WhatsMinerStatsOverview>> WhatsMinerRepository::statusOverview(WebHeaders headers) const {
    return pageRead<WhatsMinerStatsOverview>(
        _client, QStringLiteral("/admin/status/overview"), std::move(headers),
        [](const HttpResponse& response) { return WhatsMinerStatsOverview::fromHtml(pageText(response)); });
}

QCoro::Task<std::optional<WhatsMinerPools>> WhatsMinerRepository::getPools(WebHeaders headers) const {
    // A page without the pool inputs is a failed read.
    const auto page = co_await pageRead<std::optional<WhatsMinerPools>>(
        _client, QStringLiteral("/admin/network/cgminer"), std::move(headers), &poolsOf);
    if (!page) co_return std::nullopt;
    co_return *page;
}

QCoro::Task<std::optional<WhatsMinerPools>> WhatsMinerRepository::setPools(WebHeaders headers,
                                                                           WhatsMinerPools pools) const {
    std::vector<std::pair<QString, QString>> fields;
    try {
        // A form with too few pools is turned into a WhatsMinerApiException before any request is
        // sent.
        fields = poolForm(pools);
    } catch (...) {
        throw WhatsMinerApiException::fromError(std::current_exception());
    }
    // The reply is parsed as a pool page. Its pools may be none, while a failure reaches the
    // caller.
    co_return co_await isolatedExecute<std::optional<WhatsMinerPools>>(job<std::optional<WhatsMinerPools>>(
        _client, formRequest(QStringLiteral("/admin/network/cgminer"), headers, fields), &poolsOf));
}

QCoro::Task<void> WhatsMinerRepository::restartPools(QString token, WebHeaders headers) const {
    // The form holds the token field alone.
    return isolatedExecute<void>(job<void>(
        _client, formRequest(QStringLiteral("/servicectl/restart/pools"), headers, {{QStringLiteral("token"), token}}),
        &WebJob::ignoreBody));
}

QCoro::Task<void> WhatsMinerRepository::reboot(QString token, WebHeaders headers) const {
    return isolatedExecute<void>(job<void>(
        _client, formRequest(QStringLiteral("/admin/system/reboot/call"), headers, {{QStringLiteral("token"), token}}),
        &WebJob::ignoreBody));
}

QCoro::Task<void> WhatsMinerRepository::restartCgminer(WebHeaders headers) const {
    // A plain GET, sent without any token field.
    return isolatedExecute<void>(job<void>(
        _client, WebJob::makeRequest("GET", QStringLiteral("/admin/status/cgminerstatus/restart"), headers), &WebJob::ignoreBody));
}
