#pragma once

#include <QRect>
#include <QSize>

// Where the notification cards rest: kKept places one above the other in a
// column at the window's right edge, just below the pages' title bar. It is
// declared here once for the whole window: every page keeps the places clear
// of its controls (AppPage), and the card layer never shows more cards than
// there are places, so a card never covers a control. In a short window the
// places are lower (a card taller than its place scrolls inside it).
//
//   const QRect kept = CardPlaces::rect(window->size());   // window coordinates
class CardPlaces {
public:
    // The card column: a card (300 units) with 16 units either side.
    static constexpr int kColumnWidth = 332;
    // The column starts below the pages' title bar, whose controls no card covers.
    static constexpr int kTop = 56;
    static constexpr int kKept = 2;
    // The place of the tallest card of the ordinary kinds (the progress of
    // a firmware update three miners at a time, or a task result with
    // errors: a title and four lines), with 8 units above and below it.
    static constexpr int kPlaceHeight = 192;
    // The lowest place: a title and a line of text.
    static constexpr int kLeastPlaceHeight = 88;

    // The page keeps at least this much of its height below the places,
    // down to places of the least height.
    static constexpr int kRoomBelow = 320;

    // The height of one place in a window that high: kPlaceHeight, lower
    // where the page would keep less than kRoomBelow below the places, but
    // never below kLeastPlaceHeight.
    static int placeHeight(int windowHeight);
    // The places of all kept cards, in the coordinates of a window of that size.
    static QRect rect(QSize window);
    // The place of the card at `index` (0 is the top one).
    static QRect place(QSize window, int index);
};
