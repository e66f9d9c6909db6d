/*
 * Reads dotted IPv4 text into one integer code, reporting a bad piece either in a Reading or,
 * through intFromString, as an exception.
 */
#include "toolkit_services/util/ip_helper.h"

#include "toolkit_services/exceptions/validation_exception.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <stdexcept>

namespace {

// An unsigned decimal piece; values over 999 are capped at 1000.
std::optional<int> readPiece(QStringView piece) {
    piece = piece.trimmed();
    if (piece.isEmpty()) return std::nullopt;
    int value = 0;
    for (QChar c : piece) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // Capping at 1000 keeps a long run of digits from overflowing int while still marking it
        // as over 255.
        value = std::min(value * 10 + (c.unicode() - u'0'), 1000);
    }
    return value;
}

}  // namespace

QString IpHelper::over255Text() {
    return QStringLiteral("Invalid address: IP address could not contain numbers over 255");
}

IpHelper::Reading IpHelper::read(const QString& address) {
    const qsizetype colon = address.indexOf(u':');
    // With no colon the whole text is the host.
    const QStringView host = QStringView(address).left(colon < 0 ? address.size() : colon);
    const QList<QStringView> pieces = host.split(u'.');
    int64_t code = 0;
    bool over255 = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto value = readPiece(pieces[i]);
        // A piece that is not a number is reported at once, ahead of any over-255 piece before it;
        // an empty address gives one empty piece and fails here.
        if (!value) {
            return {std::nullopt, false,
                    QStringLiteral("Invalid address: \"%1\" is not a number in \"%2\"")
                        .arg(pieces[i].toString(), address)};
        }
        if (*value > 255) over255 = true;
        if (i < 4) code = code * 256 + *value;
    }
    // Over 255 takes precedence over too few pieces, so "300.1" is an over-255 failure.
    if (over255) return {std::nullopt, true, {}};
    if (pieces.size() < 4) {
        return {std::nullopt, false,
                QStringLiteral("Invalid address: \"%1\" has fewer than four pieces").arg(address)};
    }
    return {code, false, {}};
}

// A failed read without over255 always carries formatError, which becomes the invalid_argument
// message.
int64_t IpHelper::intFromString(const QString& address) {
    const Reading reading = read(address);
    if (reading.code) return *reading.code;
    if (reading.over255) throw ValidationException(over255Text());
    throw std::invalid_argument(reading.formatError.toStdString());
}
