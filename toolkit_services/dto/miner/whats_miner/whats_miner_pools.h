#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "toolkit_services/models/miners/base/miner_pool.h"

// The pools form of the device's pools page: three pools, the form's
// security token and the coin type to post back with a change.
class WhatsMinerPools {
public:
    WhatsMinerPools(std::vector<MinerPool> pools, QString token, QString coinType)
        : pools(std::move(pools)), token(std::move(token)), coinType(std::move(coinType)) {}

    // Absent unless the page holds all nine pool inputs. The token and the
    // coin type fall back to "". The coin type is the option marked
    // "selected", else the first one.
    static std::optional<WhatsMinerPools> fromHtml(const QString& html);

    // The same token and coin type with other pools.
    WhatsMinerPools copyWith(std::vector<MinerPool> newPools) const { return {std::move(newPools), token, coinType}; }

    std::vector<MinerPool> pools;
    QString token;
    QString coinType;

    static std::optional<MinerPool> _parsePool(const QString& html, int number);
    static QString _parseCoinType(const QString& html);
};
