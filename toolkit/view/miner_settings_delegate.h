#pragma once

#include <QStyledItemDelegate>

// Paints a row of the configure-miners page (MinerSettingsModel): the
// checkbox and the miner's line, the preset line under it, then the error
// line (orange for a skip, red otherwise), and for rows that can clone, the
// clone button at the right end, or further in by the end room (tooltip
// "Clone settings to other miners").
// Every row has the same height. A click on the checkbox (or Space) toggles
// the tick through the model; a click on the clone button (or Enter) emits
// cloneRequested. The current row of the focused list is framed in the focus
// colour.
class MinerSettingsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MinerSettingsDelegate(QObject* parent = nullptr);

    // The parts of a row whose rectangle is `row`.
    static QRect checkBoxRect(const QRect& row);
    QRect cloneButtonRect(const QRect& row) const;
    // The room at the right end of every row that the clone button keeps
    // clear of (where the notification cards rest).
    void setEndRoom(int room);
    int endRoom() const { return _endRoom; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void cloneRequested(int row);

private:
    int _endRoom = 0;
};
