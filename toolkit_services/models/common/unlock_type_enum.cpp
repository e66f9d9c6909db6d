/*
 * Converts unlock types to and from their names; parsing tries each type against unlockTypeName,
 * so both directions share one spelling.
 */
#include "toolkit_services/models/common/unlock_type_enum.h"

QString unlockTypeName(UnlockTypeEnum type) {
    switch (type) {
        case UnlockTypeEnum::password: return QStringLiteral("password");
        case UnlockTypeEnum::loginPassword: return QStringLiteral("loginPassword");
        case UnlockTypeEnum::apiKey: return QStringLiteral("apiKey");
    }
    // Reached only for a value outside the enumerators, giving an empty name.
    return QString();
}

std::optional<UnlockTypeEnum> unlockTypeFromName(const QString& name) {
    for (auto type : {UnlockTypeEnum::password, UnlockTypeEnum::loginPassword, UnlockTypeEnum::apiKey}) {
        if (unlockTypeName(type) == name) return type;
    }
    return std::nullopt;
}
