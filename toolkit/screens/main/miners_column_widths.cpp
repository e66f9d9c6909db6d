#include "toolkit/screens/main/miners_column_widths.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "toolkit/screens/main/miners_list_description.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"

namespace {

// Below a cell's width by the rounding of the style's text layout.
constexpr int kMinersWidthRoundingSlack = 1;
// The grid line that a table with a grid takes from each cell.
constexpr int kMinersGridLine = 1;

QSize minersCellSize(const QWidget& context, const QString& text, int iconSize) {
    QStyleOptionViewItem option;
    option.initFrom(&context);
    option.font = context.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = Qt::ElideRight;
    if (iconSize > 0) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = QSize(iconSize, iconSize);
    } else {
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = text;
    }
    return context.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &context);
}

}  // namespace

MinersColumnWidths::MinersColumnWidths(const QWidget& context, int cellPadding)
    : _font(context.font().toString()) {
    const QString probe = QStringLiteral("x");
    const int probeText = static_cast<int>(std::ceil(QFontMetricsF(context.font()).horizontalAdvance(probe)));
    const int cellExtra = 2 * cellPadding + kMinersGridLine;
    _textExtra = minersCellSize(context, probe, 0).width() - probeText + cellExtra + kMinersWidthRoundingSlack;
    _iconWidth = minersCellSize(context, QString(), MinersListDescription::kLockIconSize).width() + cellExtra;
}

std::vector<int> MinersColumnWidths::measure(const std::vector<const Miner*>& miners) const {
    // A font of this call's own: copies of one QFont share a part that keeps
    // the font engine of the thread that used it last.
    QFont font;
    font.fromString(_font);
    const QFontMetricsF metrics(font);
    std::vector<int> widths(static_cast<std::size_t>(kMinerFieldCount), 0);
    widths[0] = _iconWidth;
    QHash<QString, int> measured;  // many cells repeat a text ("no data", models, pools)
    for (int column = 1; column < kMinerFieldCount; ++column) {
        int widest = 0;
        measured.clear();
        for (const Miner* miner : miners) {
            const auto text = MinersListDescription::displayText(*miner, column);
            if (!text || text->isEmpty()) continue;
            auto it = measured.constFind(*text);
            if (it == measured.constEnd()) {
                it = measured.insert(*text, static_cast<int>(std::ceil(metrics.horizontalAdvance(*text))));
            }
            widest = std::max(widest, *it);
        }
        widths[static_cast<std::size_t>(column)] = widest + _textExtra;
    }
    return widths;
}
