#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <map>
#include <vector>

class QLayout;
class QTabWidget;
class QWidget;

// Keeps the controls of a page's body out of the card places (CardPlaces),
// at every size, by the layouts the page already has; the page computes
// nothing. The rule, applied anew whenever the body's layouts change:
// - a column (a vertical box) narrows only its rows that meet the places'
//   height: a control among them ends where the places begin (its largest
//   width), a row that holds other things passes the rule on; the rows
//   above and below keep their width;
// - any other layout that holds a control beside the places ends where the
//   places begin: its right margin grows by as much as it reaches into them.
//   Only that layout narrows, not the layouts that hold it. Where it cannot
//   be that narrow, the row that holds it (a horizontal box, a grid) ends
//   there as a whole, and so on outwards; the row of a column that cannot
//   starts below the places instead (its top margin grows), as text flows
//   below a float that leaves it too little room;
// - a layout that holds only containers passes the rule on to them;
// - the content of a scroll area keeps the places clear where it stands
//   when scrolled to the top (scrolling does not move it sideways);
// - a tab widget's tabs end where the places begin;
// - page content (texts, tables, lists, progress bars) may lie under the
//   cards; an item view that draws controls in its rows learns how far the
//   places reach into it (CardPlacesRoom).
// Controls: buttons, boxes, fields, sliders, tab bars and widgets that show
// a pointing hand. Main thread only; the page frame owns one.
class CardPlacesReserve : public QObject {
    Q_OBJECT
public:
    explicit CardPlacesReserve(QWidget* body);
    ~CardPlacesReserve() override;

    // Whether the operator clicks or types into the widget (rather than reads it).
    static bool isControl(const QWidget* widget);

    // Applies the rule after the current event (several calls apply it once).
    void schedule();
    // Applies the rule now.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a layout adds to its own margins: on the right to end where the
    // places begin, or on top to start below them.
    struct LayoutNeed {
        int right = 0;
        int top = 0;
    };
    struct Needs {
        std::map<QLayout*, LayoutNeed> layouts;
        std::map<QWidget*, int> widths;   // the largest width of each control narrowed in its column
        std::map<QWidget*, int> rooms;    // the room of each item view that takes it
        std::map<QTabWidget*, int> tabs;  // how far each tab widget's tabs give way
        std::vector<QLayout*> rows;       // the rows that end where the places begin for what they hold
        bool settled = true;              // no layout waits to be laid out again
    };

    // `shift` moves scrolled content back to where it stands at the top;
    // `clip` is what its ancestors let be seen (window coordinates). Each
    // gives back a layout that cannot give way where it stands, for the
    // layout that holds it to decide, or nullptr.
    QLayout* walkWidget(QWidget* widget, QPoint shift, const QRect& clip, Needs& needs);
    QLayout* walkLayout(QLayout* layout, QPoint shift, const QRect& clip, Needs& needs);
    // A column (vertical box) narrows only its rows beside the places:
    // the controls among them end where the places begin, the rows that
    // hold others pass the rule on. False where it cannot.
    bool narrowRows(QLayout* layout, QPoint shift, const QRect& clip, int pushed, Needs& needs);
    // The layout ends where the places begin; false where it cannot be that narrow.
    bool narrowWhole(QLayout* layout, const QRect& area, Needs& needs);
    // The layout starts below the places.
    void startBelow(QLayout* layout, QPoint shift, Needs& needs);
    static bool isColumn(const QLayout* layout);
    // Whether a control anywhere in the layout meets the places' height.
    bool holdsControlBeside(const QLayout* layout, QPoint shift, int pushed) const;
    QRect layoutArea(const QLayout* layout, QPoint shift) const;
    QRect inWindow(const QWidget* parent, const QRect& rect, QPoint shift) const;
    QMargins baseMargins(const QLayout* layout) const;
    void watch(QWidget* widget);
    void setTabsRoom(QTabWidget* tabs, int room);

    QPointer<QWidget> _body;
    QRect _places;
    bool _scheduled = false;
    // A value the rule changed: the owner's own and what the rule made of
    // it. Where the owner has set another since, that is its own.
    template <typename Owner, typename Value>
    struct Kept {
        QPointer<Owner> owner;
        Value own;
        Value applied;
        Value base(const Value& now) const { return now == applied ? own : now; }
    };
    template <typename Owner, typename Value>
    static void keep(std::vector<Kept<Owner, Value>>& kept, Owner* owner, const Value& now) {
        for (const auto& entry : kept) {
            if (entry.owner == owner) return;
        }
        kept.push_back({owner, now, now});
    }
    template <typename Owner, typename Value>
    static void forget(std::vector<Kept<Owner, Value>>& kept) {
        std::erase_if(kept, [](const auto& entry) { return entry.owner.isNull(); });
    }
    // The margins of the layouts the rule changed.
    std::vector<Kept<QLayout, QMargins>> _keptMargins;
    // The largest widths of the controls it narrowed.
    std::vector<Kept<QWidget, int>> _keptWidths;
    // The rows narrowed for what they hold (see walkLayout).
    std::vector<QPointer<QLayout>> _narrowedRows;
    std::vector<QPointer<QWidget>> _roomed;
    std::vector<QPointer<QTabWidget>> _tabbed;
    std::vector<QPointer<QWidget>> _watched;
};
