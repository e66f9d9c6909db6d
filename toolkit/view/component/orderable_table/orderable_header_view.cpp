#include "toolkit/view/component/orderable_table/orderable_header_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

#include "toolkit/app/app_colors.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/view/component/orderable_table/orderable_table_model_base.h"

namespace {

constexpr int kTotalMs = OrderableHeaderView::kRevealDelayMs + OrderableHeaderView::kRevealMs;

QFont headerFont(const QFont& base) {
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    return f;
}

}  // namespace

OrderableHeaderView::OrderableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("orderableHeader"));
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool OrderableHeaderView::sorted(int logicalIndex) const {
    if (model() == nullptr) return false;
    const auto state = model()->headerData(logicalIndex, Qt::Horizontal, OrderableTableModelBase::SortStateRole);
    return state.toInt() != static_cast<int>(OrderableTableModelBase::SortState::none);
}

bool OrderableHeaderView::sortable(int logicalIndex) const {
    return model() != nullptr &&
           model()->headerData(logicalIndex, Qt::Horizontal, OrderableTableModelBase::SortableRole).toBool();
}

double OrderableHeaderView::gearReveal(int logicalIndex) const {
    auto it = _animations.find(logicalIndex);
    if (it == _animations.end() || !it->second) return 0.0;
    const double elapsed = it->second->currentValue().toDouble() * kTotalMs;
    return std::clamp((elapsed - kRevealDelayMs) / kRevealMs, 0.0, 1.0);
}

int OrderableHeaderView::rightRoom(int logicalIndex) const {
    return kGearRoom + (sortable(logicalIndex) ? kSortedGearShift : 0);
}

QRect OrderableHeaderView::unclippedGearRect(const QRect& section, int logicalIndex) const {
    const double reveal = gearReveal(logicalIndex);
    const int slide = static_cast<int>(std::lround(2 * kGearSize * (1.0 - reveal)));
    const int right = section.right() - 2 - (sorted(logicalIndex) ? kSortedGearShift : 0) + slide;
    return QRect(right - kGearSize + 1, section.center().y() - kGearSize / 2, kGearSize, kGearSize);
}

QRect OrderableHeaderView::gearRect(int logicalIndex) const {
    if (gearReveal(logicalIndex) <= 0.0 || isSectionHidden(logicalIndex)) return {};
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    return unclippedGearRect(section, logicalIndex) & section;
}

void OrderableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    painter->save();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    option.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const auto* m = model();
    const QString text = m ? m->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    painter->setClipRect(rect);
    painter->setFont(headerFont(font()));
    painter->setPen(AppColors::of(AppColors::blueGrey));
    const QRect textRect = rect.adjusted(kPadding, kPadding, -(kPadding + rightRoom(logicalIndex)), -kPadding);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);

    if (m != nullptr) {
        const int state = m->headerData(logicalIndex, Qt::Horizontal, OrderableTableModelBase::SortStateRole).toInt();
        if (state != static_cast<int>(OrderableTableModelBase::SortState::none)) {
            const bool ascending = state == static_cast<int>(OrderableTableModelBase::SortState::ascending);
            const QRect arrow(rect.right() - kGearSize - 1, rect.center().y() - kGearSize / 2, kGearSize, kGearSize);
            painter->drawPixmap(arrow, AppIcons::pixmap(ascending ? QStringLiteral("arrow_upward")
                                                                  : QStringLiteral("arrow_downward"),
                                                        AppColors::of(AppColors::blueGrey), kGearSize));
        }
    }

    const double reveal = gearReveal(logicalIndex);
    if (reveal > 0.0) {
        const QRect gear = unclippedGearRect(rect, logicalIndex);
        painter->translate(gear.center());
        painter->rotate(-0.8 * 360.0 * (1.0 - reveal));
        painter->translate(-gear.center());
        painter->drawPixmap(gear, AppIcons::pixmap(QStringLiteral("settings"), AppColors::of(AppColors::blueGrey600),
                                                   kGearSize));
    }
    painter->restore();
}

QSize OrderableHeaderView::sectionSizeFromContents(int logicalIndex) const {
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFontMetrics metrics(headerFont(font()));
    int textWidth = metrics.horizontalAdvance(text);
    if (sortable(logicalIndex)) textWidth = std::max(textWidth, kSortClickRoom);
    const int width = textWidth + 2 * kPadding + rightRoom(logicalIndex);
    const int height = std::max(metrics.height(), kGearSize) + 2 * kPadding + 4;
    return {width, height};
}

int OrderableHeaderView::contentWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }

QVariantAnimation* OrderableHeaderView::animationFor(int logicalIndex) {
    auto& slot = _animations[logicalIndex];
    if (!slot) {
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(kTotalMs);
        connect(animation, &QVariantAnimation::valueChanged, viewport(), [this] { viewport()->update(); });
        slot = animation;
    }
    return slot;
}

void OrderableHeaderView::setHovered(int logicalIndex) {
    if (logicalIndex == _hovered) return;
    auto play = [this](int section, QAbstractAnimation::Direction direction) {
        if (section < 0) return;
        auto* animation = animationFor(section);
        const auto current = animation->currentTime();
        animation->stop();
        animation->setDirection(direction);
        animation->start();
        animation->setCurrentTime(current);
    };
    play(_hovered, QAbstractAnimation::Backward);
    _hovered = logicalIndex;
    play(_hovered, QAbstractAnimation::Forward);
}

void OrderableHeaderView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(logicalIndexAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

void OrderableHeaderView::leaveEvent(QEvent* event) {
    setHovered(-1);
    QHeaderView::leaveEvent(event);
}

void OrderableHeaderView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int section = logicalIndexAt(pos);
    if (event->button() == Qt::LeftButton && section >= 0 && gearRect(section).contains(pos)) {
        _gearPressed = section;
        event->accept();
        return;
    }
    _gearPressed = -1;
    QHeaderView::mousePressEvent(event);
}

void OrderableHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    if (_gearPressed >= 0) {
        const int section = _gearPressed;
        _gearPressed = -1;
        event->accept();
        if (gearRect(section).contains(event->position().toPoint())) emit gearClicked(section);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}
