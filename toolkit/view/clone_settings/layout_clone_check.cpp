/*
 * Builds the layout option's row and wires it both ways to the holder: a click asks the holder to
 * switch, and each published state sets the tick.
 */
#include "toolkit/view/clone_settings/layout_clone_check.h"

#include <QCheckBox>
#include <QLabel>

#include "toolkit/app/app_colors.h"
#include "toolkit/view/clone_settings/clone_layout_checkbox_cubit.h"

LayoutCloneCheck::LayoutCloneCheck(CloneLayoutCheckboxCubit& holder, QWidget* parent)
    : CheckedRow(labelText(holder.hasLayout()), 0, parent) {
    setObjectName(QStringLiteral("cloneLayoutRow"));
    checkBox()->setObjectName(QStringLiteral("cloneLayoutCheck"));
    // Only the box is disabled; the row stays enabled and still emits activated(), which
    // switchChecked ignores when there is no layout.
    checkBox()->setEnabled(holder.hasLayout());
    if (!holder.hasLayout()) {
        QPalette p = label()->palette();
        p.setColor(QPalette::WindowText, AppColors::of(AppColors::grey));
        label()->setPalette(p);
    }
    setChecked(holder.state());
    connect(this, &CheckedRow::activated, this, [&holder] { holder.switchChecked(); });
    _subscription = holder.listen([this](const bool& checked) { setChecked(checked); });
}

QString LayoutCloneCheck::labelText(bool hasLayout) {
    return hasLayout ? QStringLiteral("Layout (widget positions)")
                     : QStringLiteral("Layout (widget positions) - current miner has no layout");
}
