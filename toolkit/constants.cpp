/*
 * Formats the version string from the integer constants. Parses the build timestamp once and
 * caches it in a function-local static, so every later call returns the same value.
 */
#include "toolkit/constants.h"

#include <QTimeZone>

QString Constants::versionString() {
    return QStringLiteral("%1.%2.%3 (build: %4)").arg(versionMajor).arg(versionMinor).arg(versionPatch).arg(buildNumber);
}

QDateTime Constants::date() {
    static const QDateTime value = [] {
        // The text carries microseconds; QDateTime keeps milliseconds.
        const QString text = QStringLiteral("2024-03-01 12:57:47.766807Z");
        // left(23) keeps "2024-03-01 12:57:47.766", which drops the last three fractional digits
        // and the Z. The time is parsed without a zone, and UTC is set on the next line.
        QDateTime parsed = QDateTime::fromString(text.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        parsed.setTimeZone(QTimeZone::utc());
        return parsed;
    }();
    return value;
}
