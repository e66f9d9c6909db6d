/*
 * Header lookups and body helpers for HttpResponse. Each lookup scans the headers in arrival order
 * and compares names without regard to case. mediaType builds on header, isJson builds on
 * mediaType, and json hands the raw body to the bounded parser.
 */
#include "toolkit_services/repositories/base/http_response.h"

#include "toolkit_services/util/bounded_json_parser.h"

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool HttpResponse::hasHeader(const QByteArray& name) const {
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QList<QByteArray> HttpResponse::headerValues(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) values.append(value);
    }
    return values;
}

QByteArray HttpResponse::mediaType() const {
    // Only the first content-type entry counts: "Application/JSON; charset=utf-8" becomes
    // "application/json".
    QByteArray type = header("content-type");
    const auto semicolon = type.indexOf(';');
    if (semicolon >= 0) type.truncate(semicolon);
    return type.trimmed().toLower();
}

bool HttpResponse::isJson() const {
    const QByteArray type = mediaType();
    if (type == "application/json") return true;
    const auto slash = type.indexOf('/');
    // slash > 0 requires a non-empty top-level type, so "application/ld+json" passes while
    // "/x+json" and a bare "+json" do not.
    return slash > 0 && type.endsWith("+json");
}

nlohmann::ordered_json HttpResponse::json() const {
    return BoundedJsonParser::parse(body);
}
