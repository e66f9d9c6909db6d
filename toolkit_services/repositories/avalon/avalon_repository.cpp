/*
 * Talks to an Avalon miner's CGI pages over plain HTTP through an ExactHeadersTransport. The two
 * reads go through the safe executor. Each fetches a page that wraps a JSON object in a named
 * callback call, cuts the object out with _getJsonFromValue() and builds the record from it.
 * setCgConf() posts the configuration as a URL-encoded form through the throwing executor.
 * reboot() posts an empty body and ignores the outcome.
 */
#include "toolkit_services/repositories/avalon/avalon_repository.h"

#include <QRegularExpression>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "toolkit_services/repositories/base/http_job.h"
#include "toolkit_services/repositories/base/http_request.h"
#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"
#include "toolkit_services/util/bounded_json_parser.h"

using nlohmann::ordered_json;

namespace {

using Job = HttpJob<QuorrelApiException>;

template <typename Dto>
std::function<Dto(const HttpResponse&)> wrappedRecord(QString name) {
    return [name = std::move(name)](const HttpResponse& response) {
        // A page without the callback gives an empty object, which is passed to fromJson as it is.
        return Dto::fromJson(AvalonRepository::_getJsonFromValue(response.text(), name));
    };
}

}  // namespace

AvalonRepository::AvalonRepository(QString ip, TimeoutList timeouts)
    : Repository(std::move(timeouts)), _ip(std::move(ip)) {
    HttpClientOptions options;
    options.baseUrl = QStringLiteral("http://") + _ip;
    options.connectTimeout = connectTimeout();
    options.sendTimeout = sendTimeout();
    options.receiveTimeout = receiveTimeout();
    _transport = ExactHeadersTransport(HttpClient(std::move(options)));
}

ordered_json AvalonRepository::_getJsonFromValue(const QString& page, const QString& name) {
    // The name is used as pattern text, so it must form a valid pattern, or the call throws below.
    // [^}]* matches only a flat object; a nested object finds no match and gives an empty object.
    const QRegularExpression pattern(name + QStringLiteral("\\(({[^}]*})\\)"));
    if (!pattern.isValid()) throw std::invalid_argument("invalid callback name");
    const auto match = pattern.match(page);
    if (!match.hasMatch()) return ordered_json::object();
    static const QRegularExpression trailingComma(QStringLiteral(",\\s*}"));
    QString text = match.captured(1);
    // Removes trailing commas first so the parser accepts the text; for example, {"a":"1",}
    // becomes {"a":"1"}.
    text.replace(trailingComma, QStringLiteral("}"));
    const QByteArray utf8 = text.toUtf8();
    ordered_json json = BoundedJsonParser::parse(utf8);
    if (!json.is_object()) throw std::invalid_argument("the wrapped value is not a JSON object");
    return json;
}

QByteArray AvalonRepository::_createUrlEncodedConfigForm(const AvalonCgConfigDto& config) {
    QByteArray form;
    const ordered_json json = config.toJson();
    for (const auto& [key, value] : json.items()) {
        if (!form.isEmpty()) form += '&';
        // Every value must be a JSON string; get<std::string>() throws on a number or a boolean.
        form += HttpRequest::encodeFormComponent(QString::fromStdString(key)) + '=' +
                HttpRequest::encodeFormComponent(QString::fromStdString(value.get<std::string>()));
    }
    return form;
}

QCoro::Task<std::optional<AvalonMinerInfoDto>> AvalonRepository::getMinerInfo() const {
    return _isolatedExecuteSafe<AvalonMinerInfoDto>(
        Job::job<AvalonMinerInfoDto>(_transport, HttpRequest("GET", QStringLiteral("/get_minerinfo.cgi")),
                                wrappedRecord<AvalonMinerInfoDto>(QStringLiteral("minerinfoCallback"))));
}

QCoro::Task<std::optional<AvalonCgConfigDto>> AvalonRepository::getCgConf() const {
    return _isolatedExecuteSafe<AvalonCgConfigDto>(
        Job::job<AvalonCgConfigDto>(_transport, HttpRequest("GET", QStringLiteral("/updatecgconf.cgi")),
                               wrappedRecord<AvalonCgConfigDto>(QStringLiteral("CGConfCallback"))));
}

QCoro::Task<void> AvalonRepository::setCgConf(AvalonCgConfigDto config) const {
    HttpRequest request("POST", QStringLiteral("/cgconf.cgi"));
    request.body = _createUrlEncodedConfigForm(config);
    request.addHeader("Content-Type", "application/x-www-form-urlencoded");
    request.addHeader("Content-Length", QByteArray::number(request.body.size()));
    // Uses the throwing executor, so a failed post reaches the caller. The answer's body is
    // ignored.
    return isolatedExecute<void>(
        Job::job<void>(_transport, std::move(request), &Job::ignoreBody));
}

QCoro::Task<void> AvalonRepository::reboot() const {
    HttpRequest request("POST", QStringLiteral("/reboot.cgi"));
    request.addHeader("Content-Length", "0");
    auto running =
        _isolatedExecuteSafe<bool>(Job::job<bool>(_transport, std::move(request), [](const HttpResponse&) { return true; }));
    co_await running;
}
