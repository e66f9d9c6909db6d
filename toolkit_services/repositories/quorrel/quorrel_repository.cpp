/*
 * Implements the device HTTP API client. Each operation builds an HttpRequest, wraps it with a
 * reply parser in an HttpJob and runs it on the worker pool. Reads go through
 * _isolatedExecuteSafe, which gives none on failure; commands and checked reads go through
 * isolatedExecute, which raises. The reply helpers insist on a JSON object before a DTO decodes
 * it. Firmware upload builds its multipart body on the worker and reports progress through a
 * callback that is disposed once the upload ends.
 */
#include "toolkit_services/repositories/quorrel/quorrel_repository.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <stdexcept>

#include "toolkit_services/repositories/base/http_job.h"
#include "toolkit_services/repositories/base/http_multipart.h"
#include "toolkit_services/util/bounded_json_parser.h"

using nlohmann::ordered_json;
using Headers = QuorrelRepository::Headers;

namespace {

using Job = HttpJob<QuorrelApiException>;

HttpRequest makeRequest(QByteArray method, QString path, const Headers& headers) {
    // Headers with no value send an empty header list.
    return Job::makeRequest(std::move(method), std::move(path), headers.value_or(Job::HeaderList{}));
}

// The reply body as a JSON value; a reply without a JSON content type is text.
ordered_json replyJson(const HttpResponse& response) {
    // The content type is checked before any parsing. A parser failure is rethrown as
    // invalid_argument carrying the parser's message.
    if (!response.isJson()) throw std::invalid_argument("the reply is not JSON");
    try {
        return BoundedJsonParser::parse(response.body);
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string("the reply is not valid JSON: ") + e.what());
    }
}

ordered_json replyObject(const HttpResponse& response) {
    auto json = replyJson(response);
    // Arrays and scalars are refused even when they are valid JSON.
    if (!json.is_object()) throw std::invalid_argument("the reply is not a JSON object");
    return json;
}

template <typename Dto>
Dto readRecord(const HttpResponse& response) {
    return Dto::fromJson(replyObject(response));
}

template <typename Dto>
QCoro::Task<std::optional<Dto>> safeRead(HttpClient client, QString path, Headers headers) {
    // Any failure, including a non-object reply or a DTO decoding error, ends as an empty
    // optional.
    return Repository::_isolatedExecuteSafe<Dto>(
        Job::job<Dto>(std::move(client), makeRequest("GET", std::move(path), headers), &readRecord<Dto>));
}

QCoro::Task<void> command(HttpClient client, QString path, Headers headers,
                          std::optional<ordered_json> body = std::nullopt) {
    // Commands are always POST. The reply body is ignored, and failures reach the caller.
    HttpRequest request = makeRequest("POST", std::move(path), headers);
    if (body) request.setJsonBody(*body);
    return Repository::isolatedExecute<void>(Job::job<void>(std::move(client), std::move(request), &Job::ignoreBody));
}

// The request with the multipart form of the file; the file's bytes are then held by the body alone.
HttpRequest withFirmwareForm(HttpRequest request, const QString& filePath) {
    QFile file(filePath);
    // An unreadable file fails before any bytes are sent.
    if (!file.open(QIODevice::ReadOnly)) {
        throw QuorrelApiException(QStringLiteral("Can not read firmware file: ") + filePath);
    }
    HttpMultipart multipart;
    // The whole file is read into memory; the QFile closes when this function returns.
    multipart.addFile(QStringLiteral("file"), QFileInfo(filePath).fileName(), file.readAll());
    multipart.addText(QStringLiteral("keep_settings"), QByteArrayLiteral("true"));
    request.setMultipartBody(multipart);
    return request;
}

QCoro::Task<AntminerRebootAfterResponseDto> uploadFirmware(HttpClient client, HttpRequest request,
                                                           QString filePath, std::shared_ptr<CancelSignal> cancel,
                                                           std::function<void(std::any)> report) {
    // The form is built inside the worker task, so the file is read there and not on the caller's
    // thread.
    request = withFirmwareForm(std::move(request), filePath);
    co_return co_await Job::perform<AntminerRebootAfterResponseDto>(
        [client = std::move(client), request = std::move(request), cancel = std::move(cancel),
         report = std::move(report)]() {
            return client.send(request, cancel, [report](qint64 sent, qint64 total) {
                // For example, 512 of 2048 bytes sent reports 0.25. A total of 0 reports 0.0
                // instead of dividing by zero.
                const double fraction = total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 0.0;
                if (report) report(std::any(fraction));
            });
        },
        &readRecord<AntminerRebootAfterResponseDto>);
}

}  // namespace

QuorrelRepository::QuorrelRepository(const QString& address, TimeoutList timeouts)
    : Repository(std::move(timeouts)) {
    HttpClientOptions options;
    options.baseUrl = QStringLiteral("http://") + address + QStringLiteral("/api/v1");
    options.connectTimeout = connectTimeout();
    options.sendTimeout = sendTimeout();
    options.receiveTimeout = receiveTimeout();
    _client = HttpClient(std::move(options));
}

void QuorrelRepository::setTimeoutSettings(TimeoutList timeouts) {
    // The base list is replaced first, because the getters that follow read the new values from
    // it.
    Repository::setTimeoutSettings(std::move(timeouts));
    _client.setConnectTimeout(connectTimeout());
    _client.setSendTimeout(sendTimeout());
    _client.setReceiveTimeout(receiveTimeout());
}

QCoro::Task<std::optional<AntminerSummaryDto>> QuorrelRepository::summary(Headers headers) const {
    return safeRead<AntminerSummaryDto>(_client, QStringLiteral("/summary"), std::move(headers));
}

QCoro::Task<AntminerStatusDto> QuorrelRepository::checkedStatus(Headers headers) const {
    // isolatedExecute is used here instead of the safe variant, so the failure reaches the caller.
    return isolatedExecute<AntminerStatusDto>(Job::job<AntminerStatusDto>(
        _client, makeRequest("GET", QStringLiteral("/status"), headers), &readRecord<AntminerStatusDto>));
}

QCoro::Task<std::optional<AntminerInfoDto>> QuorrelRepository::info(Headers headers) const {
    return safeRead<AntminerInfoDto>(_client, QStringLiteral("/info"), std::move(headers));
}

QCoro::Task<std::optional<ordered_json>> QuorrelRepository::getSettings(Headers headers) const {
    // The settings object is returned as the device sent it, without a DTO.
    return _isolatedExecuteSafe<ordered_json>(
        Job::job<ordered_json>(_client, makeRequest("GET", QStringLiteral("/settings"), headers), &replyObject));
}

QCoro::Task<std::optional<ordered_json>> QuorrelRepository::getLayout(Headers headers) const {
    return _isolatedExecuteSafe<ordered_json>(
        Job::job<ordered_json>(_client, makeRequest("GET", QStringLiteral("/layout"), headers), &replyObject));
}

QCoro::Task<QString> QuorrelRepository::unlock(QString password) const {
    // Built directly and not through makeRequest, so no authorisation header is attached.
    HttpRequest request("POST", QStringLiteral("/unlock"));
    ordered_json body = ordered_json::object();
    body["pw"] = password.toStdString();
    request.setJsonBody(body);
    return isolatedExecute<QString>(Job::job<QString>(_client, std::move(request), [](const HttpResponse& response) {
        const auto json = replyObject(response);
        auto token = json.find("token");
        // A missing token or a non-string token fails the unlock.
        if (token == json.end() || !token->is_string()) throw std::invalid_argument("the reply holds no token");
        return QString::fromStdString(token->get<std::string>());
    }));
}

QCoro::Task<void> QuorrelRepository::stop(Headers headers) const {
    return command(_client, QStringLiteral("/mining/stop"), std::move(headers));
}

QCoro::Task<void> QuorrelRepository::start(Headers headers) const {
    return command(_client, QStringLiteral("/mining/start"), std::move(headers));
}

QCoro::Task<void> QuorrelRepository::restart(Headers headers) const {
    return command(_client, QStringLiteral("/mining/restart"), std::move(headers));
}

QCoro::Task<void> QuorrelRepository::reboot(Headers headers) const {
    return command(_client, QStringLiteral("/system/reboot"), std::move(headers));
}

QCoro::Task<void> QuorrelRepository::toggleFindMiner(Headers headers, bool on) const {
    ordered_json body = ordered_json::object();
    // Sends {"on":true} or {"on":false}.
    body["on"] = on;
    return command(_client, QStringLiteral("/find-miner"), std::move(headers), std::move(body));
}

QCoro::Task<void> QuorrelRepository::addApiKey(QString key, QString description, Headers headers) const {
    // ordered_json keeps insertion order, so the body is {"description":...,"key":...}.
    ordered_json body = ordered_json::object();
    body["description"] = description.toStdString();
    body["key"] = key.toStdString();
    return command(_client, QStringLiteral("/apikeys"), std::move(headers), std::move(body));
}

QCoro::Task<void> QuorrelRepository::deleteApiKey(QString key, Headers headers) const {
    ordered_json body = ordered_json::object();
    body["key"] = key.toStdString();
    return command(_client, QStringLiteral("/apikeys/delete"), std::move(headers), std::move(body));
}

QCoro::Task<void> QuorrelRepository::resetAutotuneProfiles(Headers headers) const {
    ordered_json body = ordered_json::object();
    body["restart"] = true;
    return command(_client, QStringLiteral("/autotune/reset-all"), std::move(headers), std::move(body));
}

QCoro::Task<AntminerSaveConfigResponseDto> QuorrelRepository::updateSettings(ordered_json settings,
                                                                            Headers headers) const {
    HttpRequest request = makeRequest("POST", QStringLiteral("/settings"), headers);
    // The settings are sent unchanged; the reply is decoded as a save result.
    request.setJsonBody(settings);
    return isolatedExecute<AntminerSaveConfigResponseDto>(Job::job<AntminerSaveConfigResponseDto>(
        _client, std::move(request), &readRecord<AntminerSaveConfigResponseDto>));
}

QCoro::Task<AntminerRebootAfterResponseDto> QuorrelRepository::removeFirmware(Headers headers) const {
    return isolatedExecute<AntminerRebootAfterResponseDto>(
        Job::job<AntminerRebootAfterResponseDto>(_client, makeRequest("POST", QStringLiteral("/firmware/remove"), headers),
                                            &readRecord<AntminerRebootAfterResponseDto>));
}

QCoro::Task<AntminerRebootAfterResponseDto> QuorrelRepository::updateFirmware(QString firmwareFilePath,
                                                                             Headers headers,
                                                                             ProgressFn onProgress) const {
    HttpRequest request = makeRequest("POST", QStringLiteral("/firmware/update"), headers);
    // The long timeout applies to this request alone; the shared client keeps its own send
    // timeout.
    request.sendTimeout = longTimeout();
    HttpClient client = _client;
    // Wraps onProgress so that an empty function is ignored. The worker reaches it through
    // context.callback as a std::any holding a double.
    IsolatedCallback<double> callback([onProgress = std::move(onProgress)](const double& fraction) {
        if (onProgress) onProgress(fraction);
    });
    std::function<QCoro::Task<AntminerRebootAfterResponseDto>(WorkerContext)> function =
        [client = std::move(client), request = std::move(request),
         path = std::move(firmwareFilePath)](WorkerContext context) {
            return uploadFirmware(client, request, path, context.cancel, context.callback);
        };
    // The failure is held so that the callback is disposed on both paths before the failure is
    // rethrown. When nothing failed, answer has always been set.
    std::exception_ptr failure;
    std::optional<AntminerRebootAfterResponseDto> answer;
    try {
        answer = co_await isolatedExecute<AntminerRebootAfterResponseDto>(std::move(function), callback);
    } catch (...) {
        failure = std::current_exception();
    }
    callback.dispose();
    if (failure) std::rethrow_exception(failure);
    co_return *answer;
}
