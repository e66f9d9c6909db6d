#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// What the stand-in does for one call, read from the JSON file named by
// PLUGIN_STANDIN_SCENARIO at every call:
//
//   {"<function>": {"<ip>" or "*": [<step of attempt 1>, <step of attempt 2>, ...]}}
//
// The last step of a list also serves later attempts. A step:
//   "events":   [items] sent through the callback in order, each
//               {"event": <JSON, sent as its text>} or {"raw": "<text sent as is>"}
//               or {"sleepMs": n} or {"waitForFile": "<path>", "maxMs": n}
//   "delayMs":  a wait before returning
//   "returns":  <JSON, returned as its text>; or "returnsRaw": "<text>";
//               or "returnsNull": true. Default: {"message": {"isOk": true, "message": "ok"}}
//   "late":     {"waitForFile": "<path>", "afterMs": n, "event": <JSON> or
//               "raw": "<text>"} sent through the callback from another
//               thread after the call has returned (once the file exists)
class StandinScenario {
public:
    // The step for the call, or an empty object when there is none.
    static nlohmann::json stepFor(const std::string& function, const std::string& ip, int attempt);
};
