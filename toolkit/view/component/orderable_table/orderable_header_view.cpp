/*
 * Draws and drives a horizontal table header with a gear per section that slides and spins into
 * view. Text, sort state and sortability come from the model through OrderableTableModelBase
 * roles. Each gear's reveal is a 0-to-1 QVariantAnimation that updateReveals plays forward for the
 * hovered and the keyboard-focused section and backward for the others. The keyboard focus is one
 * of 2 × count places (a section's label, then its gear), stored as a column plus a description
 * index so it follows its column when the model reorders. A press and release on a shown gear, or
 * Space or Enter with the focus on it, emits gearClicked; other presses go to QHeaderView.
 */
#include "toolkit/view/component/orderable_table/orderable_header_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

#include "toolkit/app/app_colors.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/view/component/orderable_table/orderable_table_model_base.h"

namespace {

// One animation covers the delay and the slide: its value runs from 0 to 1 over this total.
constexpr int kTotalMs = OrderableHeaderView::kRevealDelayMs + OrderableHeaderView::kRevealMs;

QFont headerFont(const QFont& base) {
    QFont f = base;
    // The same demibold font both paints and measures the text, so measured widths match what is
    // drawn.
    f.setWeight(QFont::DemiBold);
    return f;
}

}  // namespace

OrderableHeaderView::OrderableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("orderableHeader"));
    setAccessibleName(QStringLiteral("Column headers"));
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Tab reaches it; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setTabKeyNavigation(false);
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
    // The first kRevealDelayMs give 0, after which the reveal rises linearly to 1. Example: with a
    // delay of 100 ms and a slide of 200 ms, value 0.5 is 150 ms, which gives 0.25.
    return std::clamp((elapsed - kRevealDelayMs) / kRevealMs, 0.0, 1.0);
}

int OrderableHeaderView::rightRoom(int logicalIndex) const {
    // The room depends on sortability, not on the sort state, so the text area keeps its width
    // whether or not the column is sorted.
    return kGearRoom + (sortable(logicalIndex) ? kSortedGearShift : 0);
}

QRect OrderableHeaderView::restingGearRect(const QRect& section, int logicalIndex) const {
    // The gear rests 2 pixels inside the right edge, and moves left by kSortedGearShift only while
    // the sort arrow is drawn there.
    const int right = section.right() - 2 - (sorted(logicalIndex) ? kSortedGearShift : 0);
    return QRect(right - kGearSize + 1, section.center().y() - kGearSize / 2, kGearSize, kGearSize);
}

QRect OrderableHeaderView::unclippedGearRect(const QRect& section, int logicalIndex) const {
    const double reveal = gearReveal(logicalIndex);
    // At reveal 0 the gear sits two gear widths right of its resting place, outside the section;
    // at 1 it is at rest. Example: gear size 20 at reveal 0.5 gives a 20-pixel shift.
    const int slide = static_cast<int>(std::lround(2 * kGearSize * (1.0 - reveal)));
    return restingGearRect(section, logicalIndex).translated(slide, 0);
}

QRect OrderableHeaderView::gearRect(int logicalIndex) const {
    // A gear that is not shown, or a hidden section, gives an empty rect, so a press there never
    // counts as a gear press.
    if (gearReveal(logicalIndex) <= 0.0 || isSectionHidden(logicalIndex)) return {};
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    // The rect is clipped to the section, so only the visible part of a sliding gear takes
    // presses.
    return unclippedGearRect(section, logicalIndex) & section;
}

void OrderableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    painter->save();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // Text and sort indicator are cleared so the style draws only the section's background and
    // frame; the text and arrow are drawn below.
    option.text.clear();
    option.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const auto* m = model();
    const QString text = m ? m->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    painter->setClipRect(rect);
    painter->setFont(headerFont(font()));
    painter->setPen(AppColors::of(AppColors::blueGrey));
    // The right-hand room stays free for the arrow and the gear, so long text is clipped before
    // them.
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
        painter->save();
        const QRect gear = unclippedGearRect(rect, logicalIndex);
        painter->translate(gear.center());
        // The gear turns by up to 0.8 of a turn, -288 degrees at reveal 0 and none at rest, so it
        // rolls as it slides in.
        painter->rotate(-0.8 * 360.0 * (1.0 - reveal));
        painter->translate(-gear.center());
        painter->drawPixmap(gear, AppIcons::pixmap(QStringLiteral("settings"), AppColors::of(AppColors::blueGrey600),
                                                   kGearSize));
        painter->restore();
    }

    if (hasFocus() && logicalIndex == focusedSection()) {
        // The keyboard's place, framed as the style frames the current cell of a view.
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame surrounds the gear's resting place with 2 pixels to spare, clipped to
        // the section, so it does not move while the gear slides.
        focus.rect = _focusOnGear ? restingGearRect(rect, logicalIndex).adjusted(-2, -2, 2, 2) & rect : rect;
        focus.backgroundColor = option.palette.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

QSize OrderableHeaderView::sectionSizeFromContents(int logicalIndex) const {
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFontMetrics metrics(headerFont(font()));
    int textWidth = metrics.horizontalAdvance(text);
    // A sortable section's text part is never narrower than kSortClickRoom, however short its
    // title.
    if (sortable(logicalIndex)) textWidth = std::max(textWidth, kSortClickRoom);
    const int width = textWidth + 2 * kPadding + rightRoom(logicalIndex);
    // The height fits the taller of a text line and the gear, plus padding and 4 pixels.
    const int height = std::max(metrics.height(), kGearSize) + 2 * kPadding + 4;
    return {width, height};
}

int OrderableHeaderView::contentWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }

QVariantAnimation* OrderableHeaderView::animationFor(int logicalIndex) {
    // operator[] makes an empty slot for a new section; its animation is created on first use,
    // parented to the header, and kept for later reveals.
    auto& slot = _animations[logicalIndex];
    if (!slot) {
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(kTotalMs);
        // Each step of the animation repaints the viewport so the gear moves.
        connect(animation, &QVariantAnimation::valueChanged, viewport(), [this] { viewport()->update(); });
        slot = animation;
    }
    return slot;
}

void OrderableHeaderView::setHovered(int logicalIndex) {
    if (logicalIndex == _hovered) return;
    _hovered = logicalIndex;
    updateReveals();
}

void OrderableHeaderView::updateReveals() {
    std::set<int> wanted;
    if (_hovered >= 0) wanted.insert(_hovered);
    if (hasFocus() && focusedSection() >= 0) wanted.insert(focusedSection());
    // start() resets the time to the start of the new direction, so the previous time is put back.
    // A reveal reversed halfway then continues from where it was instead of jumping to an end.
    auto play = [this](int section, QAbstractAnimation::Direction direction) {
        auto* animation = animationFor(section);
        const auto current = animation->currentTime();
        animation->stop();
        animation->setDirection(direction);
        animation->start();
        animation->setCurrentTime(current);
    };
    // Only sections whose wish changed are played; a section that is both wanted and revealed
    // keeps running undisturbed.
    for (int section : _revealed) {
        if (wanted.count(section) == 0) play(section, QAbstractAnimation::Backward);
    }
    for (int section : wanted) {
        if (_revealed.count(section) == 0) play(section, QAbstractAnimation::Forward);
    }
    _revealed = std::move(wanted);
}

int OrderableHeaderView::focusedSection() const {
    const int sections = count();
    if (sections <= 0) return -1;
    const auto* m = qobject_cast<const OrderableTableModelBase*>(model());
    // The remembered description comes first, so the focus follows its column after a reorder;
    // otherwise the stored column is used, clamped into range. Example: 3 sections and a stored
    // column of 5 give 2.
    if (m != nullptr && _focusDescription >= 0) {
        const int column = m->columnOf(_focusDescription);
        if (column >= 0 && column < sections) return column;
    }
    return std::clamp(_focusColumn, 0, sections - 1);
}

QRect OrderableHeaderView::focusRect() const {
    const int section = focusedSection();
    if (section < 0) return {};
    const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height());
    return _focusOnGear ? restingGearRect(rect, section).adjusted(-2, -2, 2, 2) & rect : rect;
}

void OrderableHeaderView::setFocusPlace(int place) {
    const int sections = count();
    if (sections <= 0) return;
    // Places run label, gear, label, gear: 4 sections give places 0 to 7, and place 5 is the gear
    // of section 2.
    place = std::clamp(place, 0, 2 * sections - 1);
    const int section = place / 2;
    const bool gear = place % 2 == 1;
    // A move onto the current place repaints nothing and emits no focusMoved.
    if (section == focusedSection() && gear == _focusOnGear) return;
    const auto* m = qobject_cast<const OrderableTableModelBase*>(model());
    _focusColumn = section;
    // The description at that column is stored so focusedSection can find the column again after a
    // reorder.
    _focusDescription = m != nullptr ? m->descriptionAt(section) : -1;
    _focusOnGear = gear;
    updateReveals();
    viewport()->update();
    emit focusMoved();
}

void OrderableHeaderView::reset() {
    QHeaderView::reset();
    columnsChanged();
}

void OrderableHeaderView::columnsChanged() {
    // The frame keeps its column, else the place it stood at.
    const int section = focusedSection();
    const auto* m = qobject_cast<const OrderableTableModelBase*>(model());
    // With no sections, focusedSection is -1; the column is stored as 0 and the description as -1.
    _focusColumn = std::max(section, 0);
    _focusDescription = m != nullptr && section >= 0 ? m->descriptionAt(section) : -1;
    updateReveals();
}

void OrderableHeaderView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int section = focusedSection();
    if (section >= 0 && modifiers == Qt::NoModifier) {
        const int place = 2 * section + (_focusOnGear ? 1 : 0);
        // In a right-to-left layout, Left moves to the next place and Right to the previous one.
        const int forward = isRightToLeft() ? -1 : 1;
        switch (key) {
            case Qt::Key_Left:
                setFocusPlace(place - forward);
                event->accept();
                return;
            case Qt::Key_Right:
                setFocusPlace(place + forward);
                event->accept();
                return;
            case Qt::Key_Home:
                setFocusPlace(0);
                event->accept();
                return;
            case Qt::Key_End:
                // End goes to the last place, the gear of the last section.
                setFocusPlace(2 * count() - 1);
                event->accept();
                return;
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                if (_focusOnGear) {
                    // Keyboard activation emits the same signals as a click on the gear or on the
                    // section.
                    emit gearClicked(section);
                } else {
                    emit sectionClicked(section);
                }
                return;
            default:
                break;
        }
    }
    // Keys that the body acts on (its arrows, typed letters) stop here, so
    // nothing moves behind the frame; the others (Escape) go on to the page.
    const bool plain = (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const bool typed = plain && !event->text().isEmpty() && event->text().front().isPrint();
    if (typed || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        event->accept();
        return;
    }
    // Ignored keys pass to the parent widget.
    event->ignore();
}

void OrderableHeaderView::focusInEvent(QFocusEvent* event) {
    QHeaderView::focusInEvent(event);
    // Gaining or losing the focus adds or removes the focused section from the reveals and redraws
    // the frame.
    updateReveals();
    viewport()->update();
    emit focusMoved();
}

void OrderableHeaderView::focusOutEvent(QFocusEvent* event) {
    QHeaderView::focusOutEvent(event);
    updateReveals();
    viewport()->update();
}

void OrderableHeaderView::mouseMoveEvent(QMouseEvent* event) {
    // Outside every section logicalIndexAt gives -1, which hides the hovered gear.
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
    // A press on a shown gear is kept from QHeaderView, so it neither clicks, moves nor resizes
    // the section.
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
        // gearClicked fires only when the release is still over the same gear; a press dragged
        // away emits nothing.
        if (gearRect(section).contains(event->position().toPoint())) emit gearClicked(section);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}
