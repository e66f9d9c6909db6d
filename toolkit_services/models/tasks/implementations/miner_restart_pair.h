#pragma once

#include <memory>
#include <utility>

#include "toolkit_services/models/miners/base/miner_restart_response.h"

class Miner;

// The hand-over between a settings-changing step and the conditional
// reboot-or-restart step: the miner and the device's answer.
using MinerRestartPair = std::pair<std::shared_ptr<Miner>, MinerRestartResponse>;
