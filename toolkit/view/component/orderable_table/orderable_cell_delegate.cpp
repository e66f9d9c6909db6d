/*
 * Narrows each cell's painting rect by the padding on both sides, and widens its size hint by
 * twice that padding so that sizing from hints still fits the content. Example: padding 8 and a
 * 40-pixel hint give 56.
 */
#include "toolkit/view/component/orderable_table/orderable_cell_delegate.h"

OrderableCellDelegate::OrderableCellDelegate(int horizontalPadding, QObject* parent)
    : QStyledItemDelegate(parent), _padding(horizontalPadding) {}

void OrderableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem padded(option);
    padded.rect.adjust(_padding, 0, -_padding, 0);
    QStyledItemDelegate::paint(painter, padded, index);
}

QSize OrderableCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(2 * _padding, 0);
}
