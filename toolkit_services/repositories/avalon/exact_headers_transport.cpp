/*
 * Re-cases the request's header names and drops headers with empty values, then hands the request
 * to the wrapped HttpClient. send calls prepare, and prepare calls headerName for each header it
 * keeps.
 */
#include "toolkit_services/repositories/avalon/exact_headers_transport.h"

#include <QList>

// Splitting on '-' and capitalising only the first byte of each part turns "content-type" into
// "Content-Type" and "x-API-key" into "X-API-key". An empty part, as in "a--b", stays empty.
QByteArray ExactHeadersTransport::headerName(const QByteArray& name) {
    QList<QByteArray> parts = name.split('-');
    for (QByteArray& part : parts) {
        // Header names are ASCII tokens.
        if (!part.isEmpty() && part[0] >= 'a' && part[0] <= 'z') part[0] = static_cast<char>(part[0] - 'a' + 'A');
    }
    return parts.join('-');
}

HttpRequest ExactHeadersTransport::prepare(HttpRequest request) {
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    headers.reserve(request.headers.size());
    for (auto& [name, value] : request.headers) {
        if (value.isEmpty()) continue;
        headers.emplace_back(headerName(name), std::move(value));
    }
    request.headers = std::move(headers);
    return request;
}

QCoro::Task<HttpResponse> ExactHeadersTransport::send(HttpRequest request,
                                                             std::shared_ptr<CancelSignal> cancel) const {
    return _client.send(prepare(std::move(request)), std::move(cancel));
}
