/*
 * Converts a result event to and from JSON. toJson() nests the flag and the text inside "message".
 * fromMessageJson() reads only that inner object and checks each field's type, so a number in
 * "isOk" or a missing text throws instead of taking a default.
 */
#include "toolkit_services/plugin_support/result_event.h"

#include <stdexcept>

nlohmann::ordered_json ResultEvent::toJson() const {
    return {{"event", "result"}, {"message", {{"isOk", isOk}, {"message", message.toStdString()}}}};
}

ResultEvent ResultEvent::fromMessageJson(const nlohmann::ordered_json& message) {
    if (!message.is_object()) throw std::invalid_argument("the result \"message\" is not an object");
    const auto isOk = message.find("isOk");
    if (isOk == message.end() || !isOk->is_boolean()) {
        throw std::invalid_argument("the result has no \"isOk\" flag");
    }
    const auto text = message.find("message");
    if (text == message.end() || !text->is_string()) {
        throw std::invalid_argument("the result has no \"message\" text");
    }
    return ResultEvent{isOk->get<bool>(), QString::fromStdString(text->get<std::string>())};
}
