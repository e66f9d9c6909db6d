#pragma once

#include <QByteArray>

#include <QCoroTask>

#include <memory>

#include "toolkit_services/repositories/base/http_client.h"

class CancelSignal;

// The transport of the Avalon web client: every header the request gives
// with a value goes out under its re-cased name (each "-"-separated part
// starting with a capital, the rest unchanged: "content-type" as
// "Content-Type"); a header without a value is not sent. A given
// "Content-Length" sets the length of the body. A plain copyable value.
class PreserveHeaderCaseDioAdapter {
public:
    PreserveHeaderCaseDioAdapter() = default;
    explicit PreserveHeaderCaseDioAdapter(HttpClient client) : _client(std::move(client)) {}

    const HttpClient& client() const { return _client; }

    QCoro::Task<HttpResponse> send(HttpRequest request, std::shared_ptr<CancelSignal> cancel = nullptr) const;

    static QByteArray headerName(const QByteArray& name);
    // The request with its headers re-cased and the empty ones dropped.
    static HttpRequest adapt(HttpRequest request);

private:
    HttpClient _client;
};
