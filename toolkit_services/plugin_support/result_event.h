#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The outcome of one install or restore.
struct ResultEvent {
    bool isOk = false;
    QString message;

    // {"event": "result", "message": {"isOk": ..., "message": ...}}.
    nlohmann::ordered_json toJson() const;
    // From the object {"isOk": flag, "message": text}. Throws
    // std::invalid_argument when a part is missing or of the wrong type.
    static ResultEvent fromMessageJson(const nlohmann::ordered_json& message);

    bool operator==(const ResultEvent&) const = default;
};
