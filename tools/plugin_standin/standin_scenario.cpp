/*
 * Reads and parses the scenario file again on every call, so it can be changed between calls. It
 * picks the step list for the function under the exact ip, or else under "*". A missing variable,
 * an unreadable or malformed file, an unknown function or an empty or non-array list all give an
 * empty object, which play treats as the default answer.
 */
#include "standin_scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

nlohmann::json StandinScenario::stepFor(const std::string& function, const std::string& ip, int attempt) {
    const char* path = std::getenv("PLUGIN_STANDIN_SCENARIO");
    if (!path) return nlohmann::json::object();
    std::ifstream in(path);
    if (!in) return nlohmann::json::object();
    std::stringstream text;
    text << in.rdbuf();
    const auto scenario = nlohmann::json::parse(text.str(), nullptr, false);
    if (!scenario.is_object() || !scenario.contains(function)) return nlohmann::json::object();
    const auto& byIp = scenario[function];
    const nlohmann::json* steps = nullptr;
    if (byIp.contains(ip)) {
        steps = &byIp[ip];
    } else if (byIp.contains("*")) {
        steps = &byIp["*"];
    }
    if (!steps || !steps->is_array() || steps->empty()) return nlohmann::json::object();
    // Attempt 1 takes index 0, and later attempts clamp at the last step. With two steps, attempts
    // 2, 3 and later all get index 1.
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(attempt - 1), steps->size() - 1);
    return (*steps)[index];
}
