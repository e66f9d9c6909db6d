#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/cgminer/cgminer_dev_details_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_response_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_stats_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_summary_dto.h"
#include "toolkit_services/repositories/base/repository.h"
#include "toolkit_services/repositories/cgminer/cgminer_request.h"

class CancelSignal;

// The client of the cgminer API: one JSON command per TCP connection to port
// 4028, the reply read until the device closes the connection. Every command
// runs on the worker pool and gives no answer on any failure.
//
// Timeouts: the connect timeout to open the connection; the send timeout for
// sending and again for waiting for the reply.
class CgminerRepository : public Repository {
public:
    using Json = nlohmann::ordered_json;

    static constexpr quint16 port = 4028;
    // A reply beyond this size fails the exchange ("Reply larger than <n>
    // bytes"), also when it arrives while the command is being sent.
    static constexpr qint64 maxReplyBytes = 1024 * 1024;

    // `host` is the miner's address text; a ":port" suffix is ignored, the
    // API is always reached on port 4028 of the host part.
    CgminerRepository(QString host, TimeoutList timeouts);

    const QString& host() const { return _host; }

    QCoro::Task<std::optional<CgminerSummaryDto>> summary() const;
    QCoro::Task<std::optional<CgminerStatsDto>> stats() const;
    QCoro::Task<std::optional<CgminerDevDetailsDto>> devDetails() const;

    // The host part of an address text ("10.0.0.5:4029" gives "10.0.0.5").
    static QString hostPart(const QString& address);

    // One exchange, run where it is called (on a worker): connect, send, read
    // until closed, decode, read the record, check its status. A connection
    // reset, even after part of the reply, is a "Socket error". Throws
    // AppException ("Socket error", the status "Msg", ...),
    // CgminerSocketTimeoutException or the connection's failure.
    template <typename T>
    static QCoro::Task<T> _performRequest(QString host, CgminerRequest request, std::function<T(const Json&)> fromJson,
                                          std::chrono::milliseconds connectTimeout,
                                          std::chrono::milliseconds sendTimeout,
                                          std::shared_ptr<CancelSignal> cancel = nullptr,
                                          qint64 maxBytes = maxReplyBytes) {
        const Json decoded = co_await _exchange(std::move(host), request.toBytes(), connectTimeout, sendTimeout,
                                                std::move(cancel), maxBytes);
        T record = fromJson(decoded);
        _handleResultParsing(record);
        co_return record;
    }

    // Connects, sends and reads the reply text, then decodes it to a JSON object.
    static QCoro::Task<Json> _exchange(QString host, QByteArray request, std::chrono::milliseconds connectTimeout,
                                       std::chrono::milliseconds sendTimeout, std::shared_ptr<CancelSignal> cancel,
                                       qint64 maxBytes);

    // Decoding of the reply text, with one repair attempt on a JSON syntax error.
    static Json _handleJsonConversion(const QString& text);
    static Json _decodeData(const QString& text);
    static QString _tryToFixJson(const QString& text);

    // Throws AppException with the "Msg" of the first "STATUS" entry that is
    // "E" or "F".
    static void _handleResultParsing(const CgminerResponseDto& response);

private:
    template <typename T>
    QCoro::Task<std::optional<T>> request(const CgminerRequest& request, T (*fromJson)(const Json&)) const {
        std::function<QCoro::Task<T>(WorkerContext)> work =
            [host = hostPart(_host), request, fromJson, connect = connectTimeout(),
             send = sendTimeout()](WorkerContext context) -> QCoro::Task<T> {
            return _performRequest<T>(host, request, std::function<T(const Json&)>(fromJson), connect, send,
                                      context.cancel);
        };
        return _isolatedExecuteSafe<T>(std::move(work));
    }

    QString _host;
};
