#pragma once

// The simulated device's pages, and page prefixes that make backtracking
// expressions retry every tag start and every marker over a long stretch.

#include <QString>

#include <string>

#include "tools/device_simulator/family_whatsminer.h"

namespace test_support {

struct WhatsMinerPages {
    QString status;
    QString overview;
    QString pools;
};

// The status, overview and pools pages of a simulated device with its default settings.
inline WhatsMinerPages simulatedWhatsMinerPages() {
    using device_simulator::WhatsMinerFamily;
    const auto config = WhatsMinerFamily::defaultConfig();
    return {QString::fromUtf8(WhatsMinerFamily::statusPage(config["status"])),
            QString::fromUtf8(WhatsMinerFamily::overviewPage(
                QString::fromStdString(config["model"].get<std::string>()),
                QString::fromStdString(config["firmware"].get<std::string>()), false)),
            QString::fromUtf8(WhatsMinerFamily::poolsPage(config))};
}

// `start` repeated up to a quarter of `size`, then text without '>' up to `size`, then '>'.
inline QString hostilePagePrefix(const QString& start, qsizetype size) {
    QString prefix;
    while (prefix.size() < size / 4) prefix += start;
    prefix += QString(size - prefix.size(), u'x');
    return prefix + u'>';
}

}  // namespace test_support
