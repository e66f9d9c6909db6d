#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

// One HTTP reply as it came off the wire: headers keep their order and the
// case the peer sent; repeated headers stay separate entries.
struct HttpResponse {
    int statusCode = 0;
    QByteArray statusMessage;  // the reason phrase, e.g. "Not Found"
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;  // de-chunked, never decompressed
    QString url;      // the URL that gave this reply (after redirects)

    // The first value of the header (name compared without case), empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Every value of a repeated header, in arrival order (e.g. "set-cookie").
    QList<QByteArray> headerValues(const QByteArray& name) const;

    // The media type of "content-type", lower-cased, parameters dropped.
    QByteArray mediaType() const;
    // True for application/json and any */*+json media type.
    bool isJson() const;
    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }

    QString text() const { return QString::fromUtf8(body); }
    // Parses the body as JSON (BoundedJsonParser); throws
    // nlohmann::json::parse_error, JsonDepthException or JsonSizeException.
    nlohmann::ordered_json json() const;
};
