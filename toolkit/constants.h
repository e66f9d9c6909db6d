#pragma once

#include <QDateTime>
#include <QString>

// Build information, shown on the settings screen.
class Constants {
public:
    static constexpr int versionMajor = 1;
    static constexpr int versionMinor = 0;
    static constexpr int versionPatch = 0;
    static constexpr int buildNumber = 1;

    // "1.0.0 (build: 1)".
    static QString versionString();
    // The build time "2024-03-01 12:57:47.766807Z", in UTC (to the millisecond).
    static QDateTime date();
};
