#pragma once

#include <QListView>

#include "toolkit/ui/card_places_room.h"

// The miner list of the configure-miners page, one Tab stop for the
// keyboard: Up and Down move the current row (framed by the row delegate
// while the list has the focus), Space and Enter go to the row's delegate
// (tick, clone). The first row becomes the current one when the list takes
// the focus, or shows new rows while it has it. The rows' clone buttons
// stand left of the card places where the places reach into the list.
class MinerListView : public QListView, public CardPlacesRoom {
    Q_OBJECT
public:
    explicit MinerListView(QWidget* parent = nullptr);

    void reset() override;
    void setCardPlacesRoom(int room) override;

signals:
    // The rows' clone buttons moved.
    void cloneButtonsMoved();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void makeFirstRowCurrent();
};
