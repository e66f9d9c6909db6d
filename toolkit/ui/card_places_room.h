#pragma once

// An item view whose rows draw controls of their own (painted buttons) keeps
// them out of the card places: the page frame tells it how far the places
// reach into its viewport from the right (0: not at all). Its rows are page
// content, which the cards may cover; only the controls drawn in them move.
class CardPlacesRoom {
public:
    virtual ~CardPlacesRoom() = default;
    virtual void setCardPlacesRoom(int room) = 0;
};
