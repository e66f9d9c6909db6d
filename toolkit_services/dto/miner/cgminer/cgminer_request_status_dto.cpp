/*
 * Reads and writes one "STATUS" entry of a cgminer answer. fromJson checks that the record is an
 * object, then reads the four required keys in order through CgminerJsonReader and stops at the
 * first bad one; "Description" may be missing or null. toJson writes the same keys back, with an
 * absent description written as null, which reads back as none again.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_request_status_dto.h"

#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"

CgminerRequestStatusDto::CgminerRequestStatusDto(QString status, int64_t when, int64_t code, QString msg,
                                                 std::optional<QString> description)
    : status(std::move(status)), when(when), code(code), msg(std::move(msg)), description(std::move(description)) {}

CgminerRequestStatusDto CgminerRequestStatusDto::fromJson(const nlohmann::ordered_json& json) {
    using R = CgminerJsonReader;
    R::object(json, "STATUS entry");
    QString status = R::requireString(json, "STATUS");
    // "When" and "Code" must be JSON integers; a value written with a fraction or exponent, such
    // as 1.5, is refused.
    const int64_t when = R::requireInt(json, "When");
    const int64_t code = R::requireInt(json, "Code");
    QString msg = R::requireString(json, "Msg");
    return CgminerRequestStatusDto(std::move(status), when, code, std::move(msg),
                                   R::optionalString(json, "Description"));
}

nlohmann::ordered_json CgminerRequestStatusDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["STATUS"] = CgminerJsonReader::toStd(status);
    json["When"] = when;
    json["Code"] = code;
    json["Msg"] = CgminerJsonReader::toStd(msg);
    json["Description"] = description ? nlohmann::ordered_json(CgminerJsonReader::toStd(*description))
                                      : nlohmann::ordered_json(nullptr);
    return json;
}
