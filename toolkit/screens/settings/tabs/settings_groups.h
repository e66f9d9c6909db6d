#pragma once

#include <QWidget>

#include <vector>

class QGridLayout;

// The groups of a settings tab: side by side, two per row, each 49 % of the
// width, while the tab is wider than 500 pixels; one above the other otherwise.
class SettingsGroups : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGroups(QWidget* parent = nullptr);

    // Appends a group (nullptr: an empty place).
    void addGroup(QWidget* group);
    bool isSideBySide() const { return _sideBySide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(bool sideBySide);

    QGridLayout* _grid;
    std::vector<QWidget*> _groups;
    bool _sideBySide = false;
};
