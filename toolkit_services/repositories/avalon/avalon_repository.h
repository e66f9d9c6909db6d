#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/avalon/avalon_cg_config_dto.h"
#include "toolkit_services/dto/miner/avalon/avalon_miner_info_dto.h"
#include "toolkit_services/repositories/avalon/exact_headers_transport.h"
#include "toolkit_services/repositories/base/repository.h"

// The client of an Avalon miner's web interface on plain HTTP (no
// authentication). Its pages wrap one JSON object in a call of a named
// script function. Every request runs on the worker pool on a copy of the
// client, with the receive timeout; the timeouts are those resolved at
// construction. The reads and the reboot give no answer on any failure; the
// configuration POST raises QuorrelApiException (or a worker pool failure).
class AvalonRepository : public Repository {
public:
    AvalonRepository(QString ip, TimeoutList timeouts);

    const QString& ip() const { return _ip; }
    const ExactHeadersTransport& transport() const { return _transport; }

    // "minerinfoCallback" of "/get_minerinfo.cgi".
    QCoro::Task<std::optional<AvalonMinerInfoDto>> getMinerInfo() const;
    // "CGConfCallback" of "/updatecgconf.cgi".
    QCoro::Task<std::optional<AvalonCgConfigDto>> getCgConf() const;
    // POSTs the form to "/cgconf.cgi" with "Content-Type" and "Content-Length".
    QCoro::Task<void> setCgConf(AvalonCgConfigDto config) const;
    // POSTs "/reboot.cgi" with "Content-Length" 0; never fails.
    QCoro::Task<void> reboot() const;

    // The object that the page wraps in a call of `name` ("name({...})", up
    // to the first "}"), trailing commas dropped; an empty object when the
    // page holds no such call. Throws when the object text is not a JSON object.
    static nlohmann::ordered_json _getJsonFromValue(const QString& page, const QString& name);
    // "key=value&..." over the configuration's JSON form, URI-component encoded.
    static QByteArray _createUrlEncodedConfigForm(const AvalonCgConfigDto& config);

private:
    QString _ip;
    ExactHeadersTransport _transport;
};
