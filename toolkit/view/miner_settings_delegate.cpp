/*
 * Draws each miner row from the model's roles, and turns clicks, keys and tooltip requests over a
 * row into tick toggles, clone requests and the clone tooltip. The same two geometry helpers,
 * checkBoxRect and cloneButtonRect, serve paint, editorEvent and helpEvent, so what is drawn is
 * also what is hit. The end room set through setEndRoom shifts the clone button left and narrows
 * the text lines. The row height depends only on the theme fonts.
 */
#include "toolkit/view/miner_settings_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/view/miner_settings_model.h"

namespace {

constexpr int kPadding = 8;
constexpr int kCheckSize = 20;
constexpr int kCloneSize = 32;
constexpr int kLineGap = 2;

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

// Top and bottom padding, one medium line, and two small lines each preceded by a gap. The error
// line's space is reserved even without an error. Example: medium 20 and small 16 give 16 + 20 + 2
// * 18 = 72.
int rowHeight() {
    return 2 * kPadding + lineHeight(AppTheme::bodyMedium()) + 2 * (kLineGap + lineHeight(AppTheme::bodySmall()));
}

const QString kCloneTooltip = QStringLiteral("Clone settings to other miners");

}  // namespace

MinerSettingsDelegate::MinerSettingsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect MinerSettingsDelegate::checkBoxRect(const QRect& row) {
    const int lineTop = row.top() + kPadding;
    const int lineMiddle = lineTop + lineHeight(AppTheme::bodyMedium()) / 2;
    // The box is centred on the first text line, not on the row. Example: row top 100 and medium
    // height 20 give a line middle of 118 and a box top of 108.
    return QRect(row.left() + kPadding, lineMiddle - kCheckSize / 2, kCheckSize, kCheckSize);
}

QRect MinerSettingsDelegate::cloneButtonRect(const QRect& row) const {
    // Never left of the middle of the row, however much room is asked.
    const int right = std::max(row.center().x() + kCloneSize, row.right() - _endRoom);
    return QRect(right - kPadding - kCloneSize + 1, row.center().y() - kCloneSize / 2, kCloneSize, kCloneSize);
}

// A negative room counts as none, so the button never passes the right padding.
void MinerSettingsDelegate::setEndRoom(int room) { _endRoom = std::max(0, room); }

QSize MinerSettingsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Rows span the list's width; long texts are elided.
    return QSize(0, rowHeight());
}

void MinerSettingsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    painter->save();
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(row, AppColors::of(AppColors::blueGrey50));
    }
    painter->setPen(AppColors::of(AppColors::blueGrey100));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // The ring is four 2-pixel bars inside the row rectangle, so it never paints over the
    // neighbouring rows.
    if (option.state & QStyle::State_HasFocus) {
        // The current row of the focused list: what Space and Enter act on.
        const QColor ring = AppColors::of(AppColors::focusRing);
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 2), ring);
        painter->fillRect(QRect(row.left(), row.bottom() - 1, row.width(), 2), ring);
        painter->fillRect(QRect(row.left(), row.top(), 2, row.height()), ring);
        painter->fillRect(QRect(row.right() - 1, row.top(), 2, row.height()), ring);
    }

    // Checkbox.
    QStyleOptionViewItem check(option);
    check.rect = checkBoxRect(row);
    // The state is built anew rather than copied, so hover, focus and selection flags of the row
    // do not reach the indicator; only enabled and on/off do.
    check.state = QStyle::State_Enabled |
                  (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                        : QStyle::State_Off);
    const QWidget* widget = option.widget;
    // Without a widget in the option, the application style draws the box.
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);

    const bool canClone = index.data(MinerSettingsModel::CanCloneRole).toBool();
    const int textLeft = check.rect.right() + kPadding;
    // Text stops a padding short of the clone button when there is one, else a padding short of
    // the row's edge.
    const int textRight = (canClone ? cloneButtonRect(row).left() : row.right()) - kPadding;
    int top = row.top() + kPadding;

    // Each call draws one line at the running top and moves it down by the line height plus the
    // gap. The width is clamped at 0 and the text is elided to fit.
    auto drawLine = [&](const QString& text, const QFont& font, const QColor& colour) {
        painter->setFont(font);
        painter->setPen(colour);
        const int height = lineHeight(font);
        const QRect rect(textLeft, top, std::max(0, textRight - textLeft), height);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
        top += height + kLineGap;
    };
    drawLine(index.data(Qt::DisplayRole).toString(), AppTheme::bodyMedium(), Qt::black);
    drawLine(index.data(MinerSettingsModel::PresetRole).toString(), AppTheme::bodySmall(),
             AppColors::of(AppColors::grey700));
    const QString error = index.data(MinerSettingsModel::ErrorTextRole).toString();
    if (!error.isEmpty()) {
        const bool skip = index.data(MinerSettingsModel::ErrorIsSkipRole).toBool();
        // The third line appears only with an error: orange for a skip, red otherwise.
        drawLine(error, AppTheme::bodySmall(), AppColors::of(skip ? AppColors::orange600 : AppColors::red));
    }

    if (canClone) {
        const QRect button = cloneButtonRect(row);
        const QColor colour = AppColors::of(AppColors::blueGrey800);
        // The 32-pixel button is inset by 4 on each side, leaving the 24 pixels the icon is
        // requested at.
        painter->drawPixmap(button.adjusted(4, 4, -4, -4), AppIcons::pixmap(QStringLiteral("copy_all"), colour, 24));
    }
    painter->restore();
}

bool MinerSettingsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    // Writes the opposite of the current tick; the event counts as handled only if the model
    // accepts the write.
    auto toggle = [&] {
        const bool ticked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons go on to the view.
            if (mouse->button() != Qt::LeftButton) return false;
            const QPoint at = mouse->position().toPoint();
            if (checkBoxRect(option.rect).contains(at)) return toggle();
            // Only rows that paint a clone button take a click on it.
            if (index.data(MinerSettingsModel::CanCloneRole).toBool() && cloneButtonRect(option.rect).contains(at)) {
                emit cloneRequested(index.row());
                return true;
            }
            // Releases elsewhere stay with the view, which moves the current row and selection.
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            // A double click on the checkbox is two clicks (each release toggles) and starts nothing else.
            auto* mouse = static_cast<QMouseEvent*>(event);
            // True on the checkbox keeps the view from handling the double click; elsewhere the
            // view handles it as usual.
            return checkBoxRect(option.rect).contains(mouse->position().toPoint());
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) return toggle();
            // Enter reaches here through MinerListView::keyPressEvent; on a row without a clone
            // button it returns false so the list's default handling runs.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                index.data(MinerSettingsModel::CanCloneRole).toBool()) {
                emit cloneRequested(index.row());
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

bool MinerSettingsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // The tooltip appears only over the clone button of a row that can clone.
    if (event->type() == QEvent::ToolTip && index.data(MinerSettingsModel::CanCloneRole).toBool() &&
        cloneButtonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), kCloneTooltip, view);
        return true;
    }
    // Every other help event also returns true after hiding any shown tip, so no base-class
    // tooltip ever appears over a row.
    QToolTip::hideText();
    return true;
}
