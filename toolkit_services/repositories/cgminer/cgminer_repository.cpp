/*
 * Implements the cgminer client. Each of the three public reads hands a fixed command and its DTO
 * decoder to the private request template, which runs _performRequest on a worker. _exchange makes
 * one TCP exchange and decodes the reply text to JSON. _handleResultParsing then turns an "E" or
 * "F" status into an AppException. The decoding helpers only forward to CgminerReplyDecoder.
 */
#include "toolkit_services/repositories/cgminer/cgminer_repository.h"

#include <stdexcept>

#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/cgminer_socket_timeout_exception.h"
#include "toolkit_services/repositories/base/tcp_connection.h"
#include "toolkit_services/repositories/cgminer/cgminer_reply_decoder.h"
#include "toolkit_services/util/cancel_signal.h"

// The host text is stored as given. The ":port" suffix is cut off only when a request is built,
// through hostPart.
CgminerRepository::CgminerRepository(QString host, TimeoutList timeouts)
    : Repository(std::move(timeouts)), _host(std::move(host)) {}

QCoro::Task<std::optional<CgminerSummaryDto>> CgminerRepository::summary() const {
    return request<CgminerSummaryDto>(CgminerRequest::summary(), &CgminerSummaryDto::fromJson);
}

QCoro::Task<std::optional<CgminerStatsDto>> CgminerRepository::stats() const {
    return request<CgminerStatsDto>(CgminerRequest::stats(), &CgminerStatsDto::fromJson);
}

QCoro::Task<std::optional<CgminerDevDetailsDto>> CgminerRepository::devDetails() const {
    return request<CgminerDevDetailsDto>(CgminerRequest::devdetails(), &CgminerDevDetailsDto::fromJson);
}

QString CgminerRepository::hostPart(const QString& address) {
    const qsizetype colon = address.indexOf(u':');
    return colon < 0 ? address : address.left(colon);
}

QCoro::Task<CgminerRepository::Json> CgminerRepository::_exchange(QString host, QByteArray request,
                                                                  std::chrono::milliseconds connectTimeout,
                                                                  std::chrono::milliseconds sendTimeout,
                                                                  std::shared_ptr<CancelSignal> cancel,
                                                                  qint64 maxBytes) {
    // Declared outside the inner scope so that the reply outlives the connection, which is closed
    // before the text is decoded.
    QByteArray reply;
    {
        // The connection closes when it leaves this scope, however the exchange ends.
        std::unique_ptr<TcpConnection> connection;
        try {
            connection = co_await TcpConnection::connect(host, port, connectTimeout, cancel,
                                                         TcpConnection::ResetWatch::on);
            // The limit is set before writing, so bytes that arrive while the command is still
            // being sent also count towards it.
            connection->setReceiveLimit(maxBytes);
            co_await connection->writeAll(request, sendTimeout);
            // The send timeout also bounds the wait for the reply; there is no separate receive
            // timeout.
            reply = co_await connection->readUntilClosed(sendTimeout);
        } catch (const TcpConnectionException& e) {
            // Send and receive timeouts become CgminerSocketTimeoutException without an inner
            // error. Socket errors and oversized replies become AppException, with the connection
            // failure kept as the inner error. Every other kind is rethrown unchanged.
            switch (e.kind()) {
            case TcpConnectionException::sendTimeout:
                throw CgminerSocketTimeoutException(QStringLiteral("Send timeout reached."));
            case TcpConnectionException::receiveTimeout:
                throw CgminerSocketTimeoutException(QStringLiteral("Receive timeout reached."));
            case TcpConnectionException::socketError:
                throw AppException(QStringLiteral("Socket error"), std::current_exception());
            case TcpConnectionException::tooLarge:
                throw AppException(QStringLiteral("Reply larger than %1 bytes").arg(maxBytes),
                                   std::current_exception());
            default:
                throw;
            }
        }
    }
    co_return _handleJsonConversion(QString::fromUtf8(reply));
}

CgminerRepository::Json CgminerRepository::_handleJsonConversion(const QString& text) {
    return CgminerReplyDecoder::handleJsonConversion(text);
}

CgminerRepository::Json CgminerRepository::_decodeData(const QString& text) {
    return CgminerReplyDecoder::decodeData(text);
}

QString CgminerRepository::_tryToFixJson(const QString& text) { return CgminerReplyDecoder::tryToFixJson(text); }

// Every entry is checked in order, and the first "E" or "F" entry throws. Its inner runtime_error
// carries that entry's whole JSON dump. A reply with no entries, or only other codes, passes.
void CgminerRepository::_handleResultParsing(const CgminerResponseDto& response) {
    for (const auto& entry : response.status) {
        if (entry.status == QStringLiteral("E") || entry.status == QStringLiteral("F")) {
            const std::string detail = entry.toJson().dump();
            throw AppException(entry.msg, std::make_exception_ptr(std::runtime_error(detail)));
        }
    }
}
