#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

class HttpMultipart;

// One HTTP request. The path is appended to the client's base URL as given
// (already percent-encoded, may hold a query); an empty path means "/".
//
// Headers go on the wire in the given order and exact letter case. The client
// adds "Host" (unless given), "Content-Length" (unless given; sent for any
// non-empty body and for POST/PUT/PATCH) and "Connection: close" (unless
// given). It adds no Content-Type, User-Agent, Accept or cookies.
//
// Content-Length: a "Content-Length" entry in `headers` wins, then
// `contentLength`, then the body size. A length below the body size sends
// only that many body bytes; a length above it fails (kind other).
struct HttpRequest {
    QByteArray method = "GET";
    QString path;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<qint64> contentLength;
    // Per-request overrides of the client's options.
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<bool> acceptAllStatuses;
    std::optional<bool> followRedirects;

    HttpRequest() = default;
    HttpRequest(QByteArray method, QString path) : method(std::move(method)), path(std::move(path)) {}

    HttpRequest& addHeader(QByteArray name, QByteArray value);
    // Compact JSON body (insertion order kept) plus "Content-Type: application/json".
    HttpRequest& setJsonBody(const nlohmann::ordered_json& json);
    // application/x-www-form-urlencoded body, fields in order; names and values
    // are percent-encoded (A-Z a-z 0-9 - _ . ! ~ * ' ( ) kept, space as %20).
    HttpRequest& setFormBody(const std::vector<std::pair<QString, QString>>& fields);
    // multipart/form-data body plus its Content-Type header.
    HttpRequest& setMultipartBody(const HttpMultipart& multipart);

    // The form encoding used by setFormBody, for callers that build bodies themselves.
    static QByteArray encodeFormComponent(const QString& text);
    static QByteArray encodeForm(const std::vector<std::pair<QString, QString>>& fields);
};
