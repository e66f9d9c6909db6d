/*
 * Computes the card column's rectangles from the window size, with every place sharing one height.
 */
#include "toolkit/ui/card_places.h"

#include <algorithm>

int CardPlaces::placeHeight(int windowHeight) {
    // At 600 high: (600-56-320)/2 = 112; at 800 it is capped at 192, and at 400 it rises to 88.
    return std::clamp((windowHeight - kTop - kRoomBelow) / kKept, kLeastPlaceHeight, kPlaceHeight);
}

QRect CardPlaces::rect(QSize window) {
    return QRect(window.width() - kColumnWidth, kTop, kColumnWidth, kKept * placeHeight(window.height()));
}

QRect CardPlaces::place(QSize window, int index) {
    const int height = placeHeight(window.height());
    return QRect(window.width() - kColumnWidth, kTop + index * height, kColumnWidth, height);
}
