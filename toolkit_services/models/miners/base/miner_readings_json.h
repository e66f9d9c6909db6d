#pragma once

#include <nlohmann/json.hpp>

class Miner;

// The 19 readings by their names, in reading order; an absent reading is null.
// Uptime in whole seconds, enums by their JSON texts, records as their JSON objects.
// Pool passwords are left out.
nlohmann::ordered_json readingsToJson(const Miner& miner);
