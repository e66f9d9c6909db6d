/*
 * Builds a line edit that hides its text behind a shared proxy style and switches between hidden
 * and plain echo with a trailing action. One PasswordMaskStyle, owned by the application, serves
 * every instance. The constructor installs that style, adds the action and calls
 * setRevealed(false), which sets the echo mode, input method hints, icon and tooltip together.
 */
#include "toolkit/view/component/secret_line_edit.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProxyStyle>

#include "toolkit/app/app_colors.h"
#include "toolkit/util/app_icons.h"

namespace {

// The application's style with "•" (U+2022) as the password character
// (Fusion draws U+25CF). A style sheet rule would be lost when the
// application has a style sheet of its own.
class PasswordMaskStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The application's style shows where the focus is.
    bool event(QEvent* event) override {
        // The check against QApplication::style() prevents sending the event to itself in a loop
        // when this proxy is itself the application style.
        if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && QApplication::style() != this) {
            QApplication::sendEvent(QApplication::style(), event);
        }
        return QProxyStyle::event(event);
    }
};

QStyle* passwordMaskStyle() {
    // QPointer becomes null if the style is destroyed, so a later call builds a new one; parenting
    // to qApp makes the application own it.
    static QPointer<QStyle> shared;
    if (shared.isNull()) {
        // Built from a style name, the proxy wraps a new base style of the same kind, not the
        // application's own instance.
        shared = new PasswordMaskStyle(QApplication::style()->name());
        shared->setParent(qApp);
    }
    return shared.data();
}

}  // namespace

SecretLineEdit::SecretLineEdit(QWidget* parent) : QLineEdit(parent) {
    setStyle(passwordMaskStyle());
    _reveal = addAction(QIcon(), QLineEdit::TrailingPosition);
    _reveal->setObjectName(QStringLiteral("revealSecret"));
    connect(_reveal, &QAction::triggered, this, [this] { setRevealed(!isRevealed()); });
    // Sets the first icon, tooltip and hints; without this call the action would start with an
    // empty icon.
    setRevealed(false);
}

void SecretLineEdit::setRevealed(bool revealed) {
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData;
    // The hidden-text hint is set only while the text is hidden, so input methods may show the
    // text once it is revealed.
    if (!revealed) hints |= Qt::ImhHiddenText;
    setInputMethodHints(hints);
    const QColor colour = AppColors::of(AppColors::blueGrey600);
    const QString icon = revealed ? QStringLiteral("visibility_off") : QStringLiteral("visibility");
    _reveal->setIcon(AppIcons::icon(icon, colour));
    _reveal->setToolTip(revealed ? QStringLiteral("Hide") : QStringLiteral("Show"));
}
