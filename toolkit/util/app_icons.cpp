/*
 * Paints named SVG icons from the bundled resources in a chosen colour. painterFor loads each
 * name's SVG once into a process-wide table, and the resource is registered on the first lookup.
 * pixmap draws through that painter into a transparent pixmap sized for the screen's pixel ratio.
 * It caches the result by name, colour, size and ratio, and icon and exists are built on these
 * two.
 */
#include "toolkit/util/app_icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <memory>

#include "toolkit/util/svg_icon_painter.h"

// Outside any namespace: the resource of a static library is registered by hand.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace {

const SvgIconPainter* painterFor(const QString& name) {
    static QHash<QString, std::shared_ptr<SvgIconPainter>> painters;
    // The static initialiser runs initIconResources only once, before the first lookup reads
    // ":/icons".
    static const bool registered = (initIconResources(), true);
    Q_UNUSED(registered);
    auto it = painters.find(name);
    if (it == painters.end()) {
        QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
        std::shared_ptr<SvgIconPainter> painter;
        if (file.open(QIODevice::ReadOnly)) painter = std::make_shared<SvgIconPainter>(file.readAll());
        // A file that fails to open stores an empty pointer, so an unknown name is tried once and
        // from then on yields nullptr straight from the table.
        it = painters.insert(name, painter);
    }
    return it.value().get();
}

}  // namespace

QPixmap AppIcons::pixmap(const QString& name, const QColor& colour, int size) {
    static QHash<QString, QPixmap> cache;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // For opaque red at size 24 and ratio 2 the key is "close|#ffff0000|24|2": HexArgb keeps the
    // alpha, so two colours that differ only in alpha get separate entries.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name, colour.name(QColor::HexArgb)).arg(size).arg(ratio);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return it.value();
    // Size 24 at ratio 2 makes a 48×48 pixmap; setDevicePixelRatio makes it lay out as 24×24, so
    // the painter below works in the 24-unit rect.
    QPixmap result(QSize(size, size) * ratio);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    // An unknown name leaves the pixmap transparent, and that empty pixmap is still cached.
    if (const auto* painter = painterFor(name)) {
        QPainter p(&result);
        painter->paint(p, QRectF(0, 0, size, size), colour);
    }
    cache.insert(key, result);
    return result;
}

QIcon AppIcons::icon(const QString& name, const QColor& colour) {
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48}) icon.addPixmap(pixmap(name, colour, size));
    return icon;
}

bool AppIcons::exists(const QString& name) {
    const auto* painter = painterFor(name);
    // Both steps must succeed: the file must have opened, and its painter must report the SVG as
    // valid.
    return painter != nullptr && painter->isValid();
}
