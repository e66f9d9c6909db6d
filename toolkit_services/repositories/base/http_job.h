#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit_services/repositories/base/http_request.h"
#include "toolkit_services/repositories/base/http_response.h"
#include "toolkit_services/services/isolate_service/worker_context.h"

// The request plumbing the device repositories share. `Error` is the
// repository's exception type, with a static `Error fromError(std::exception_ptr)`;
// a repository names its own with `using Job = HttpJob<ItsApiException>;`.
template <typename Error>
class HttpJob {
public:
    using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

    // A request with the headers added in the given order.
    static HttpRequest makeRequest(QByteArray method, QString path, const HeaderList& headers) {
        HttpRequest request(std::move(method), std::move(path));
        for (const auto& [name, value] : headers) request.addHeader(name, value);
        return request;
    }

    // The parse step of a reply whose body is not read.
    static void ignoreBody(const HttpResponse&) {}

    // Awaits `send`, hands the reply to `check` (when given; its errors pass
    // unchanged), then to `parse`. A failure of `send` or `parse` is raised as
    // Error::fromError.
    template <typename R>
    static QCoro::Task<R> perform(std::function<QCoro::Task<HttpResponse>()> send,
                                  std::function<R(const HttpResponse&)> parse,
                                  std::function<void(const HttpResponse&)> check = {}) {
        std::optional<HttpResponse> response;
        std::exception_ptr failure;
        try {
            response = co_await send();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) throw Error::fromError(failure);
        if (check) check(*response);
        try {
            if constexpr (std::is_void_v<R>) {
                parse(*response);
                co_return;
            } else {
                co_return parse(*response);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        throw Error::fromError(failure);
    }

    // `request` sent over `transport` (a copyable value with
    // `send(HttpRequest, std::shared_ptr<CancelSignal>)`), as `perform`.
    template <typename R, typename Transport>
    static QCoro::Task<R> send(Transport transport, HttpRequest request, std::shared_ptr<CancelSignal> cancel,
                               std::function<R(const HttpResponse&)> parse,
                               std::function<void(const HttpResponse&)> check = {}) {
        return perform<R>(
            [transport = std::move(transport), request = std::move(request), cancel = std::move(cancel)]() {
                return transport.send(request, cancel);
            },
            std::move(parse), std::move(check));
    }

    // One request on the worker pool; the function captures copies only.
    template <typename R, typename Transport>
    static std::function<QCoro::Task<R>(WorkerContext)> job(Transport transport, HttpRequest request,
                                                            std::function<R(const HttpResponse&)> parse,
                                                            std::function<void(const HttpResponse&)> check = {}) {
        return [transport = std::move(transport), request = std::move(request), parse = std::move(parse),
                check = std::move(check)](WorkerContext context) {
            return send<R>(transport, request, context.cancel, parse, check);
        };
    }
};
