/*
 * Builds unlock methods and converts them to and from JSON, with the type stored by name and
 * password and login as optional strings.
 */
#include "toolkit_services/models/common/unlock_method.h"

#include "toolkit_services/models/common/json_fields.h"

using namespace json_fields;

UnlockMethod UnlockMethod::passwordMethod(QString password) {
    return UnlockMethod{UnlockTypeEnum::password, std::move(password), std::nullopt};
}

UnlockMethod UnlockMethod::loginPassword(QString login, QString password) {
    // Member order is type, password, login, so login goes last here despite the parameter order.
    return UnlockMethod{UnlockTypeEnum::loginPassword, std::move(password), std::move(login)};
}

nlohmann::ordered_json UnlockMethod::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = unlockTypeName(type).toStdString();
    json["password"] = fromOptionalString(password);
    json["login"] = fromOptionalString(login);
    return json;
}

UnlockMethod UnlockMethod::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "UnlockMethod");
    const auto typeText = optionalString(json, "type");
    // type must be present and non-null; password and login may be missing.
    if (!typeText) fail("\"type\": required");
    const auto parsed = unlockTypeFromName(*typeText);
    if (!parsed) fail("\"type\": unknown unlock type \"" + typeText->toStdString() + "\"");
    // The fields are not checked against the type: a password method with a login still parses.
    return UnlockMethod{*parsed, optionalString(json, "password"), optionalString(json, "login")};
}
