#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// A full-size layer that paints a translucent colour and takes every click,
// so nothing below it is reached. A click on the backdrop itself (not on a
// child), or Escape, emits clicked(). Children that should keep their
// clicks from the backdrop set Qt::WA_NoMousePropagation (cards do). The
// clicks of the burst that opened it do nothing (ClickGuard).
//
// The layer is modal for the keyboard too: when it is shown the focus moves
// to its first control (or the one set with setInitialFocus), Tab and
// Shift+Tab go round its own controls only, in Qt's chain (kept in reading
// order by FocusChain), as a dialog keeps them inside its window; the focus
// set from code on a page below comes back into the layer, and when the
// layer is hidden the focus goes back to the control that opened it
// (WindowFocus).
class Backdrop : public QWidget {
    Q_OBJECT
public:
    explicit Backdrop(QColor colour = QColor(0, 0, 0, 0x8A), QWidget* parent = nullptr);
    ~Backdrop() override;

    // The control that takes the focus when the layer is shown.
    void setInitialFocus(QWidget* widget) { _initialFocus = widget; }

signals:
    void clicked();

protected:
    // Paints a child panel white and keeps its clicks from the backdrop.
    static void makeWhitePanel(QWidget* panel);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QColor _colour;
    bool _pressed = false;
    QPointer<QWidget> _initialFocus;
};
