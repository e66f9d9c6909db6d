#pragma once

#include <QRect>
#include <QSize>

#include "toolkit/services/ui_notificator/app_notification_renderer.h"
#include "toolkit/view/component/app_page.h"

class QWidget;

// The corner of the window where the first notification cards rest: the top
// of the card column at the window's right edge, just below the pages' title
// bar. The cards float over the pages, which never make room for them; but
// while the window leaves kMinRoomBeside units beside the column, the pages
// hold no control in the places of the first kKeptCards cards, so a card that
// comes or goes never stands where the operator is about to click. Cards
// beyond those may cover what lies beneath. Main thread only.
//
//   CardBay::keepClear(topRow);   // its controls end left of the column
class CardBay {
public:
    // The card column: a card and the margins either side of it.
    static constexpr int kColumnWidth = AppNotificationRenderer::kCardWidth + 2 * AppNotificationRenderer::kSideMargin;
    // The column starts below the pages' title bar, whose controls no card covers.
    static constexpr int kColumnTop = AppPage::kTitleBarHeight;
    // The place of one card, margins apart: the tallest card of the ordinary
    // kinds, the progress of a firmware update three miners at a time (its
    // default) or a task result with errors (a title and four lines).
    static constexpr int kCardPlaceHeight = 176;
    static constexpr int kKeptCards = 2;
    // The least room beside the column with which the pages keep it clear.
    static constexpr int kMinRoomBeside = 640;

    // The places of the first kKeptCards cards with their margins and close
    // buttons, in the coordinates of a window of that size.
    static QRect keptPlaces(QSize window);
    // Whether the pages keep those places clear in a window that wide.
    static bool keptClear(int windowWidth);
    // How far the widget reaches into the card column while its window keeps
    // the column clear; 0 otherwise.
    static int reach(const QWidget* widget);
    // Keeps the widget's controls out of the card column while the window
    // keeps it clear: its layout's right margin grows by as much as the widget
    // reaches into the column (never below the margin it has now). The widget
    // must have a layout.
    static void keepClear(QWidget* widget);
};
