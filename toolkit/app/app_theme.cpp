/*
 * Builds the window's look and installs it. apply() wraps Fusion in AppStyle, then sets the
 * default font, a palette with its own disabled colours, and a style sheet for tooltips and scroll
 * bars. AppStyle owns a FocusIndicator from polish(QApplication*) until unpolish, and feeds it the
 * focus changes that reach the style's event(). Its drawing overrides keep Fusion's focus
 * rectangle only in item views and paint the floating frame's edge. Every text style except
 * monospace goes through one helper, so each is DejaVu Sans at a pixel size.
 */
#include "toolkit/app/app_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include "toolkit/app/app_colors.h"
#include "toolkit/ui/focus_indicator.h"

namespace {

// Fusion with the window's focus marking: while it is the application's
// style a focus frame (FocusIndicator) follows the focused control, drawn as
// two pixels of the focus colour around it and one white pixel just inside,
// and the current item of a focused item view is framed in the focus
// colour. Every other focus frame of Fusion is left out (the frame marks
// those controls).
class AppStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // After unpolish the QPointer reads null, so this deletes nothing and a second delete cannot
    // happen.
    ~AppStyle() override { delete _indicator.data(); }

    void polish(QApplication* app) override {
        QProxyStyle::polish(app);
        // A repeated polish keeps the indicator already alive, so the style never holds more than
        // one.
        if (!_indicator) _indicator = new FocusIndicator(app);
    }
    void unpolish(QApplication* app) override {
        // The QPointer turns null once the indicator is deleted, so the destructor and a later
        // polish see no indicator.
        delete _indicator.data();
        QProxyStyle::unpolish(app);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // Enter and Return press the focused button, Qt's auto-default (in a
    // dialog, Enter presses its default button where no button has the
    // focus); a tool button takes them as a click too.
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setAutoDefault(true);
        } else if (qobject_cast<QToolButton*>(widget) != nullptr) {
            // Tool buttons have no auto-default, so the style filters their key presses itself;
            // unpolish removes the filter when the widget leaves this style.
            widget->installEventFilter(this);
        }
    }
    void unpolish(QWidget* widget) override {
        if (qobject_cast<QToolButton*>(widget) != nullptr) widget->removeEventFilter(this);
        QProxyStyle::unpolish(widget);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QToolButton*>(watched);
            // Masking out KeypadModifier lets the keypad's Enter through, while any other modifier
            // fails the test. Ctrl+Return, for example, still has ControlModifier set, so it goes
            // on to the button.
            if (button != nullptr && button->isEnabled() && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                button->click();
                // Consuming the press keeps the button's own handling and its parent from also
                // acting on it.
                return true;
            }
        }
        return QProxyStyle::eventFilter(watched, event);
    }

    // QApplication hands every focus change to the focused widget's style.
    bool event(QEvent* event) override {
        // Focus changes reach the indicator only between polish(QApplication*) and unpolish, with
        // the newly focused widget and the event's reason.
        if (_indicator && event->type() == QEvent::FocusIn) {
            _indicator->focusIn(QApplication::focusWidget(), static_cast<QFocusEvent*>(event)->reason());
        } else if (_indicator && event->type() == QEvent::FocusOut) {
            _indicator->focusOut();
        }
        return QProxyStyle::event(event);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Focus rectangles outside item views draw nothing, because the floating frame marks those
        // controls.
        if (qobject_cast<const QAbstractItemView*>(widget) == nullptr) return;
        const QRect r = option->rect;
        const QColor colour = AppColors::of(AppColors::focusRing);
        painter->save();
        // Four 2-pixel bands inside option->rect. QRect::bottom() is top + height - 1, so a rect
        // at y = 10 with height 20 has bottom() = 29, and its lower band covers rows 28 and 29;
        // right() works the same way.
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), colour);
        painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), colour);
        painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), colour);
        painter->fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), colour);
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element != CE_FocusFrame) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The frame's mask leaves only its edge: the focus colour, then white.
        painter->fillRect(option->rect, AppColors::of(AppColors::focusRing));
        const int margin = pixelMetric(PM_FocusFrameHMargin, option, widget);
        painter->fillRect(option->rect.adjusted(margin, margin, -margin, -margin), Qt::white);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Returning 1 keeps the frame above its control, so the control's own painting cannot
        // cover the edge.
        if (hint == SH_FocusFrame_AboveWidget) return 1;
        if (hint == SH_FocusFrame_Mask && option != nullptr) {
            if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData)) {
                // The frame lies outside the control, but for one white pixel on its edge.
                const int inside = pixelMetric(PM_FocusFrameHMargin, option, widget) + 1;
                // The rect minus the rect shrunk by margin + 1. With a margin of 2, a 100×30 frame
                // keeps a 3-pixel ring around a 94×24 hole: two focus-colour pixels and one white
                // pixel.
                mask->region = QRegion(option->rect) - QRegion(option->rect.adjusted(inside, inside, -inside, -inside));
            }
            // Answers 1 whenever an option is given, even if returnData is not a mask to fill.
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The frame goes round the whole cell, its check box included.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        // Using the full option rect makes drawPrimitive frame the whole cell, not just its text.
        if (element == SE_ItemViewItemFocusRect) return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }

private:
    QPointer<FocusIndicator> _indicator;
};

// Scroll bars: a thumb darker than its groove, no arrow buttons.
QString themeScrollBarStyle() {
    // The placeholders take the colours in order: groove, thumb, thumb on hover, pressed thumb.
    // Zero-sized add-line and sub-line hide the arrows, and the 32px minimum keeps the thumb easy
    // to grab on long lists.
    return QStringLiteral(
               "QScrollBar:vertical { background: %1; width: 12px; margin: 0; border: none; }"
               " QScrollBar:horizontal { background: %1; height: 12px; margin: 0; border: none; }"
               " QScrollBar::handle:vertical { background: %2; min-height: 32px; margin: 2px; border-radius: 4px; }"
               " QScrollBar::handle:horizontal { background: %2; min-width: 32px; margin: 2px; border-radius: 4px; }"
               " QScrollBar::handle:hover { background: %3; }"
               " QScrollBar::handle:pressed { background: %4; }"
               " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
               " QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(AppColors::of(AppColors::blueGrey50).name(), AppColors::of(AppColors::blueGrey300).name(),
             AppColors::of(AppColors::blueGrey400).name(), AppColors::of(AppColors::blueGrey600).name());
}

// QFont falls back to another family where DejaVu Sans is missing; pixel sizes ignore the screen's
// point scaling.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

}  // namespace

void AppTheme::apply(QApplication& app) {
    // Applies to QLocale objects made from now on, so number formatting ignores the system's
    // locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // If Fusion cannot be created, the current style stays, and focus has no floating frame. The
    // proxy takes ownership of fusion, and the application takes ownership of the proxy.
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(new AppStyle(fusion));
    app.setFont(bodyMedium());

    // setColor without a group sets every colour group, so the Disabled colours must come after
    // these to override them.
    QPalette palette;
    const QColor primary = AppColors::of(AppColors::blueGrey);
    palette.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, AppColors::of(AppColors::blueGrey50));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, AppColors::of(AppColors::blueGrey50));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, AppColors::of(AppColors::blueGrey800));
    palette.setColor(QPalette::ToolTipBase, AppColors::of(AppColors::grey700));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, AppColors::of(AppColors::black54));
    const QColor disabledText = AppColors::of(AppColors::grey);
    // The four text roles share one disabled grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Link}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, AppColors::of(AppColors::grey100));
    palette.setColor(QPalette::Disabled, QPalette::AlternateBase, AppColors::of(AppColors::grey100));
    palette.setColor(QPalette::Disabled, QPalette::Button, AppColors::of(AppColors::grey300));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, AppColors::of(AppColors::grey400));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, AppColors::of(AppColors::grey400));
    app.setPalette(palette);

    // Qt reads eight-digit colours as #AARRGGBB, so the tooltip background is slightly
    // translucent. This call replaces any earlier application style sheet.
    app.setStyleSheet(QStringLiteral(
                          "QToolTip { background-color: #E6616161; color: white; border: none; padding: 4px;"
                          " font-family: 'DejaVu Sans Mono'; font-size: 11px; } ") +
                      themeScrollBarStyle());
}

QString AppTheme::labelStyle(const QColor& color) {
    // QColor::name() gives #rrggbb, so any alpha in `color` is dropped.
    return QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }")
        .arg(color.name(), AppColors::of(AppColors::grey).name());
}

QFont AppTheme::titleLarge() { return font(22); }
QFont AppTheme::titleMedium() { return font(16, QFont::Medium); }
QFont AppTheme::bodyMedium() { return font(14); }
QFont AppTheme::bodySmall() { return font(12); }
QFont AppTheme::labelSmall() { return font(11, QFont::Medium); }

// The Monospace hint lets Qt pick another fixed-width face where DejaVu Sans Mono is missing.
QFont AppTheme::monospace(int pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}
