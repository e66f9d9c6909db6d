#pragma once

#include <QByteArray>

#include <QCoroTask>

#include <memory>

#include "toolkit_services/repositories/base/http_client.h"

class CancelSignal;

// The transport of the Avalon web client: the headers go out exactly as the
// request gives them, in the letter case given after each "-"-separated part
// of a name has been started with a capital (the rest unchanged:
// "content-type" as "Content-Type"), and a given "Content-Length" sets the
// length of the body. A header without a value is not sent. A plain copyable
// value.
class ExactHeadersTransport {
public:
    ExactHeadersTransport() = default;
    explicit ExactHeadersTransport(HttpClient client) : _client(std::move(client)) {}

    const HttpClient& client() const { return _client; }

    QCoro::Task<HttpResponse> send(HttpRequest request, std::shared_ptr<CancelSignal> cancel = nullptr) const;

    static QByteArray headerName(const QByteArray& name);
    // The request as it goes out: its headers re-cased, the empty ones dropped.
    static HttpRequest prepare(HttpRequest request);

private:
    HttpClient _client;
};
