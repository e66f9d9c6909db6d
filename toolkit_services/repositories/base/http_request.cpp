/*
 * Builder methods for HttpRequest that fill the header list and body and return the request so
 * calls can be chained. Each body setter replaces the body and appends its own Content-Type entry;
 * it does not replace one that is already there. encodeForm and encodeFormComponent are also
 * public, so callers can build form bodies themselves.
 */
#include "toolkit_services/repositories/base/http_request.h"

#include <QUrl>

#include "toolkit_services/repositories/base/http_multipart.h"

HttpRequest& HttpRequest::addHeader(QByteArray name, QByteArray value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::setJsonBody(const nlohmann::ordered_json& json) {
    body = QByteArray::fromStdString(json.dump());
    headers.emplace_back("Content-Type", "application/json");
    return *this;
}

QByteArray HttpRequest::encodeFormComponent(const QString& text) {
    // Keeps letters, digits and - . _ ~ (QUrl's unreserved set) plus ! * ' ( ). Everything else is
    // taken as UTF-8 and becomes %XX, space included: "a b&c" gives a%20b%26c.
    return QUrl::toPercentEncoding(text, "!*'()~");
}

QByteArray HttpRequest::encodeForm(const std::vector<std::pair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        // The separator goes before every pair except the first: {(a,1),(b,2)} gives a=1&b=2, and
        // an empty list gives an empty body.
        if (!out.isEmpty()) out += '&';
        out += encodeFormComponent(name);
        out += '=';
        out += encodeFormComponent(value);
    }
    return out;
}

HttpRequest& HttpRequest::setFormBody(const std::vector<std::pair<QString, QString>>& fields) {
    body = encodeForm(fields);
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return *this;
}

HttpRequest& HttpRequest::setMultipartBody(const HttpMultipart& multipart) {
    body = multipart.build();
    headers.emplace_back("Content-Type", multipart.contentType());
    return *this;
}
