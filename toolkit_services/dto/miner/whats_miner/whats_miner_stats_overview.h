#pragma once

#include <QString>

#include <optional>

// The model and firmware of the device's overview page; the English and the
// Chinese labels are both recognised.
class WhatsMinerStatsOverview {
public:
    static WhatsMinerStatsOverview fromHtml(const QString& html);

    std::optional<QString> model;
    std::optional<QString> firmware;

private:
    WhatsMinerStatsOverview() = default;
};
