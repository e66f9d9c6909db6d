/*
 * Keeps a word-wrapped, non-selectable red label in step with a FieldErrorCubit: it shows the
 * holder's current message first, then subscribes so each later message replaces the text.
 */
#include "toolkit/view/component/field_error_text.h"

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/view/field_error_cubit.h"

FieldErrorText::FieldErrorText(FieldErrorCubit& holder, QWidget* parent) : QLabel(parent) {
    setFont(AppTheme::bodySmall());
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, AppColors::of(AppColors::red700));
    setPalette(p);
    // An empty line keeps its height, so the form does not jump.
    setMinimumHeight(fontMetrics().height());
    showMessage(holder.error());
    _subscription = holder.listen([this](const std::optional<QString>& message) { showMessage(message); });
}

// An absent message becomes an empty string, which clears the text while the minimum height keeps
// the line's place.
void FieldErrorText::showMessage(const std::optional<QString>& message) { setText(message.value_or(QString())); }
