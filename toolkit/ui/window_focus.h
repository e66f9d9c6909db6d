#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// The window's focus rules, in one place for every page, layer and dialog:
// - opened() remembers the control that opens a page, a modal layer or a
//   dialog: the one just clicked (a tool button the mouse does not focus)
//   or the one with the focus. closed() gives the focus back to it (or, when
//   it is gone, to the top page's first control) and activates its window
//   again, with or without a window manager;
// - a modal layer (Backdrop) keeps the focus: focus that code sets on a
//   page below it comes back into the layer;
// - a window blocked by a modal dialog hands the activation back to the
//   dialog (without a window manager a click on the window would make it
//   the active one, and the keys would reach no one);
// - a control that takes the focus is scrolled into view (Qt's scroll areas
//   do it only for focus moving inside them) and out from under the
//   notification cards.
// The page stack (Navigator), the modal layers and DialogRunner call
// opened() and closed(). One listener of each kind on the application;
// main thread only.
class WindowFocus : public QObject {
    Q_OBJECT
public:
    // Installs the rules (once); the framework's roots do it when built.
    static void install();

    // The root opens now (before it takes the focus).
    static void opened(QWidget* root);
    // The root has closed (it is hidden): the focus goes back to its opener
    // unless it went on into another layer or dialog.
    static void closed(QWidget* root);
    // The control remembered for the root.
    static QWidget* openerOf(const QWidget* root);

private:
    explicit WindowFocus(QObject* parent);
    static WindowFocus* instance();

    void focusChanged(QWidget* old, QWidget* now);
    void focusWindowChanged(QWindow* window);
    // Scrolls the control out from under the card places, where cards are shown.
    static void clearOfCards(QWidget* control);
};
