#pragma once

#include <QFocusFrame>
#include <QObject>
#include <QPointer>

// Shows where the keyboard focus is, the same way for every control: a
// QFocusFrame around the control that has the focus (drawn by the style's
// CE_FocusFrame), and, when the focus came from the keyboard, the tooltip of
// an icon-only button, which has no text to say what it does. The theme's
// style owns one and hands it every focus change (QApplication sends them to
// the focused widget's style). Main thread only.
class FocusIndicator : public QObject {
    Q_OBJECT
public:
    explicit FocusIndicator(QObject* parent = nullptr);
    ~FocusIndicator() override;

    // The style's FocusIn and FocusOut events.
    void focusIn(QWidget* focus, Qt::FocusReason reason);
    void focusOut();

    // The control that a focus on `focus` marks: a combo box or spin box
    // for the line edit it gives its focus to, else the widget itself.
    static QWidget* markedControl(QWidget* focus);
    // Whether a control with the focus is framed: controls that take the
    // focus, but not plain scroll areas, nor the entries of open drop-down
    // lists and menus (they show their current entry).
    static bool isMarked(const QWidget* control);
    // Whether focusing the control from the keyboard shows its tooltip: a
    // button without text that has one.
    static bool showsTooltipOnFocus(const QWidget* control);

    // The frame, while one exists.
    QFocusFrame* frame() const { return _frame; }

private:
    QPointer<QFocusFrame> _frame;
    QPointer<QWidget> _tooltipOf;
};
