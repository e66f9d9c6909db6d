#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Marks the control that has the keyboard focus with a ring in the focus
// colour (AppColors::focusRing, a white line inside it), the same way for
// every kind of control whatever it draws itself (style sheets, custom
// painting, flat and icon buttons). The ring is a widget of its own: a child
// of the focused control's parent, raised above it, a little larger than it
// and clipped to the parent; it follows the control's geometry and takes no
// clicks. Only controls that Tab reaches (Qt::TabFocus) get a ring, and
// containers (plain scroll areas) none. Item views get the ring around the
// whole view; their current item is marked by the style. Main thread only.
//
// The theme's style owns one while it is the application's style.
class AppFocusRing : public QObject {
    Q_OBJECT
public:
    explicit AppFocusRing(QObject* parent = nullptr);
    ~AppFocusRing() override;

    // The rectangle of `widget` that a ring surrounds, in its coordinates:
    // for check boxes and radio buttons their box and text, else the whole
    // widget.
    static QRect markedArea(const QWidget* widget);
    // Whether a widget with the focus gets a ring.
    static bool isMarked(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* widget);
    void place();

    QPointer<QWidget> _target;
    QPointer<QWidget> _ring;
};
