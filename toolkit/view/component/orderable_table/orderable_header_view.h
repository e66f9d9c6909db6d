#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QVariantAnimation>

#include <map>
#include <set>

// The header row of an orderable table. Each section paints its text (5 units
// of padding, 24 more free on the right for the gear and, in a column that
// sorts, 20 more for the arrow, so that a sort changes no width), an arrow at
// its right end while the owner sorts by the column, and a settings gear at
// its right edge, 20 units further in while sorted. The text of a column that
// sorts has at least kSortClickRoom, so a sorted header keeps room left of its
// gear for a click that sorts (a header without text, too). The gear
// is revealed while the pointer is over the section: after 200 ms it turns
// from 0.8 of a turn back to upright during 600 ms while sliding in from two
// icon widths to the right; leaving plays it backwards. A click on the gear
// emits gearClicked(); elsewhere on a sortable section it emits
// sectionClicked() (QHeaderView's), which the table turns into a sort
// request. The model must be an OrderableTableModelBase.
//
// From the keyboard the header is a Tab stop of its own (Tab only: a click
// leaves the focus where it is, so the mouse sees no change). While it has
// the focus one place of it is framed, as the current cell of the body is:
// a section or its gear, in reading order (each section, then its gear).
// Left and Right move the frame by one place, Home and End to the first and
// last; the framed section shows its gear as a hovered one does. Space or
// Enter on a section emits sectionClicked(), on a gear gearClicked(). The
// frame stays on its column while the columns change (a sort, the
// overlay), else on the place where that column stood.
class OrderableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kPadding = 5;
    static constexpr int kGearRoom = 24;
    static constexpr int kGearSize = 18;
    static constexpr int kSortedGearShift = 20;
    static constexpr int kRevealDelayMs = 200;
    static constexpr int kRevealMs = 600;
    // The least width of the text of a column that sorts.
    static constexpr int kSortClickRoom = 32;

    explicit OrderableHeaderView(QWidget* parent = nullptr);

    // The section under the pointer, or -1.
    int hoveredSection() const { return _hovered; }
    // How far the gear of a section is revealed, 0.0 (hidden) to 1.0.
    double gearReveal(int logicalIndex) const;
    // Where the gear of a section is now, in viewport coordinates, clipped to
    // the section; empty while it is hidden.
    QRect gearRect(int logicalIndex) const;
    // The width the section's own content needs (text, padding, gear and arrow room).
    int contentWidth(int logicalIndex) const;

    // The section the keyboard frames (while the header has the focus), or
    // -1 when there is none; and whether the frame is on its gear.
    int focusedSection() const;
    bool focusOnGear() const { return _focusOnGear; }
    // The framed area in viewport coordinates (unclipped); empty without a section.
    QRect focusRect() const;

    // Keeps the keyboard frame on its column when the model's columns change
    // (a reset, or the table's columnsChanged()).
    void reset() override;
    void columnsChanged();

signals:
    void gearClicked(int logicalIndex);
    // The keyboard frame moved to another place.
    void focusMoved();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The room kept free of text at the right: the gear's, and the arrow's in
    // a column that sorts (the gear sits further in while it is sorted).
    int rightRoom(int logicalIndex) const;
    bool sortable(int logicalIndex) const;
    QRect unclippedGearRect(const QRect& section, int logicalIndex) const;
    // Where the gear rests once revealed (its frame stays put while it slides in).
    QRect restingGearRect(const QRect& section, int logicalIndex) const;
    void setHovered(int logicalIndex);
    // Plays the reveal forward for the hovered and the framed section, backward for the others.
    void updateReveals();
    // Moves the frame to a place: 2 per section, its text then its gear.
    void setFocusPlace(int place);
    QVariantAnimation* animationFor(int logicalIndex);
    bool sorted(int logicalIndex) const;

    int _hovered = -1;
    int _gearPressed = -1;
    std::map<int, QPointer<QVariantAnimation>> _animations;
    // The sections whose reveal plays forward.
    std::set<int> _revealed;
    // The framed column: its description, else (hidden) the place it stood at.
    int _focusDescription = -1;
    int _focusColumn = 0;
    bool _focusOnGear = false;
};
