#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/info/antminer_info_dto.h"
#include "toolkit_services/dto/miner/quorrel/responses/antminer_reboot_after_response_dto.h"
#include "toolkit_services/dto/miner/quorrel/responses/antminer_save_config_response_dto.h"
#include "toolkit_services/dto/miner/quorrel/status/antminer_status_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_summary_dto.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/repository.h"
#include "toolkit_services/repositories/quorrel/quorrel_api_exception.h"

// The client of the device's HTTP JSON API under "http://<address>/api/v1"
// (an address with ":port" keeps its port). Every request runs on the worker
// pool on a copy of the client. The reads give no answer on any failure (but
// checkedStatus); the other operations raise QuorrelApiException (or a
// worker pool failure).
class QuorrelRepository : public Repository {
public:
    // The authorisation headers of a miner: none, or the one header of its
    // last unlock. They are secrets: never logged.
    using Headers = std::optional<std::vector<std::pair<QByteArray, QByteArray>>>;
    // Upload progress as a fraction 0..1, on the main thread.
    using ProgressFn = std::function<void(double)>;

    QuorrelRepository(const QString& address, TimeoutList timeouts);

    // Also applies the new connect, send and receive timeouts to the client.
    void setTimeoutSettings(TimeoutList timeouts) override;

    const HttpClient& client() const { return _client; }

    QCoro::Task<std::optional<AntminerSummaryDto>> summary(Headers headers) const;
    // The status read raises its failure, so that the caller can tell a
    // refusal from no answer (ApiException::answerOf).
    QCoro::Task<AntminerStatusDto> checkedStatus(Headers headers) const;
    QCoro::Task<std::optional<AntminerInfoDto>> info(Headers headers) const;
    QCoro::Task<std::optional<nlohmann::ordered_json>> getSettings(Headers headers) const;
    QCoro::Task<std::optional<nlohmann::ordered_json>> getLayout(Headers headers) const;

    // The token for the password; no authorisation header is sent.
    QCoro::Task<QString> unlock(QString password) const;
    QCoro::Task<void> stop(Headers headers) const;
    QCoro::Task<void> start(Headers headers) const;
    QCoro::Task<void> restart(Headers headers) const;
    QCoro::Task<void> reboot(Headers headers) const;
    QCoro::Task<void> toggleFindMiner(Headers headers, bool on) const;
    QCoro::Task<void> addApiKey(QString key, QString description, Headers headers) const;
    QCoro::Task<void> deleteApiKey(QString key, Headers headers) const;
    QCoro::Task<void> resetAutotuneProfiles(Headers headers) const;
    QCoro::Task<AntminerSaveConfigResponseDto> updateSettings(nlohmann::ordered_json settings,
                                                             Headers headers) const;
    QCoro::Task<AntminerRebootAfterResponseDto> removeFirmware(Headers headers) const;
    // Sends the file as a multipart form ("file", then "keep_settings" "true")
    // with the long timeout as send timeout, reporting the fraction sent.
    QCoro::Task<AntminerRebootAfterResponseDto> updateFirmware(QString firmwareFilePath, Headers headers,
                                                              ProgressFn onProgress) const;

private:
    HttpClient _client;
};
