/*
 * Declares a QStyledItemDelegate that paints body cells a fixed number of pixels away from their
 * left and right edges.
 */
#pragma once

#include <QStyledItemDelegate>

// Paints body cells inside a horizontal padding.
class OrderableCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OrderableCellDelegate(int horizontalPadding, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int _padding;
};
