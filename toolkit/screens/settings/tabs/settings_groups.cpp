/*
 * Lays out settings groups in a grid, switching between two columns and one column according to
 * the container's width. addGroup and resizeEvent both go through place, which clears and refills
 * the whole grid.
 */
#include "toolkit/screens/settings/tabs/settings_groups.h"

#include <QGridLayout>
#include <QResizeEvent>


SettingsGroups::SettingsGroups(QWidget* parent) : QWidget(parent), _grid(new QGridLayout(this)) {
    _grid->setContentsMargins(16, 16, 16, 16);
    _grid->setHorizontalSpacing(0);
    _grid->setVerticalSpacing(24);
}

void SettingsGroups::addGroup(QWidget* group) {
    if (group == nullptr) group = new QWidget(this);
    group->setParent(this);
    _groups.push_back(group);
    place(_sideBySide);
}

void SettingsGroups::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of 501 pixels or more gives two columns; the groups are re-placed only when the mode
    // changes.
    const bool sideBySide = event->size().width() > 500;
    if (sideBySide != _sideBySide) place(sideBySide);
}

void SettingsGroups::place(bool sideBySide) {
    _sideBySide = sideBySide;
    for (QWidget* group : _groups) _grid->removeWidget(group);
    for (int c = 0; c < 3; ++c) _grid->setColumnStretch(c, 0);
    for (size_t i = 0; i < _groups.size(); ++i) {
        const int index = static_cast<int>(i);
        if (sideBySide) {
            // Columns 0 and 2 hold the groups (49 % each), column 1 the 2 % between them.
            _grid->addWidget(_groups[i], index / 2, (index % 2) * 2, Qt::AlignTop);
        } else {
            _grid->addWidget(_groups[i], index, 0, Qt::AlignTop);
        }
    }
    if (sideBySide) {
        _grid->setColumnStretch(0, 49);
        _grid->setColumnStretch(1, 2);
        _grid->setColumnStretch(2, 49);
    } else {
        _grid->setColumnStretch(0, 1);
    }
}
