#pragma once

#include <QString>

#include <optional>

enum class UnlockTypeEnum { password, loginPassword, apiKey };

// The JSON text: the value's name.
QString unlockTypeName(UnlockTypeEnum type);
std::optional<UnlockTypeEnum> unlockTypeFromName(const QString& name);
