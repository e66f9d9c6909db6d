/*
 * Builds cgminer commands. Each named command is a function-local static that is built once and
 * returned by reference, and toBytes writes a command as a one-key JSON object.
 */
#include "toolkit_services/repositories/cgminer/cgminer_request.h"

#include <nlohmann/json.hpp>

const CgminerRequest& CgminerRequest::summary() {
    static const CgminerRequest request(QStringLiteral("summary"));
    return request;
}

const CgminerRequest& CgminerRequest::stats() {
    static const CgminerRequest request(QStringLiteral("stats"));
    return request;
}

const CgminerRequest& CgminerRequest::devdetails() {
    static const CgminerRequest request(QStringLiteral("devdetails"));
    return request;
}

QByteArray CgminerRequest::toBytes() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Gives a one-key object, for example {"command":"stats"}. dump() without an indent writes no
    // spaces.
    json["command"] = command.toStdString();
    const std::string text = json.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}
