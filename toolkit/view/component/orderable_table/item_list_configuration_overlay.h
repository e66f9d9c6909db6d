#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/util/backdrop.h"
#include "toolkit/view/component/orderable_table/item_configuration_list.h"
#include "toolkit_services/util/stream_subscription.h"

class QCheckBox;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The editor of an ItemConfiguration list, shown as a layer over the window:
// a translucent backdrop (a click on it runs onClose) around a white card with
// the title, one row per entry (drag handle, visibility box, name), the
// optional footer and the buttons "Close" and "Reset". The rows scroll inside
// the card, so the card fits the window with its footer and buttons in view.
// Every edit publishes the whole list through the shared subject; there is no
// cancel. A tick changes only its box; other edits rebuild the rows. Escape
// closes it as a click beside the card does; the focus stays inside it
// (Backdrop), starting on the first row's box. From the keyboard, Ctrl+Up
// and Ctrl+Down on a row's box move the row one place, as a drag there does,
// and the box keeps the focus in its new place.
//
// The overlay holds the subject itself: it may outlive the table that opened
// it. Once the subject is closed, edits still work in the overlay and reach
// nobody.
//
// Object names: "configurationOverlay", "configurationCard", the rows' scroll
// area "configurationRowsScroll", rows
// "configurationRow<p>" (p = position), their parts "configurationHandle<p>"
// and "configurationVisible<p>", buttons "configurationClose" and
// "configurationReset", the raised copy of a dragged row "configurationDragCopy".
class ItemListConfigurationOverlay : public Backdrop {
    Q_OBJECT
public:
    ItemListConfigurationOverlay(std::shared_ptr<ItemConfigurationsSubject> settingsStreamController, QString title,
                                 QStringList itemNames, std::function<void()> onClose, QWidget* footer = nullptr,
                                 std::optional<ItemConfigurations> initialColumnSettings = std::nullopt,
                                 QWidget* parent = nullptr);
    ~ItemListConfigurationOverlay() override;

    // The list the overlay shows now.
    const ItemConfigurations& shown() const { return _shown; }
    // The row under a point of the rows area, or -1.
    int rowAt(const QPoint& rowsAreaPosition) const;
    QWidget* rowsArea() const { return _rowsArea; }

    // Edits, as the rows and buttons perform them.
    void setVisibleAt(int position, bool isVisible);
    void moveRow(int from, int to);
    // The row one place up (step -1) or down (+1), with the focus on its box.
    void moveRowBy(int position, int step);
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish(ItemConfigurations list);
    // Shows a list: rows are rebuilt only when the order changed.
    void showList(ItemConfigurations list);
    void rebuildRows();
    void beginDrag(int position, const QPoint& globalPos);
    void updateDrag(const QPoint& globalPos);
    void endDrag(const QPoint& globalPos);
    void setGapAbove(int position);

    std::shared_ptr<ItemConfigurationsSubject> _subject;
    QStringList _itemNames;
    std::function<void()> _onClose;
    ItemConfigurations _shown;
    StreamSubscription _subscription;

    QFrame* _card = nullptr;
    QScrollArea* _rowsScroll = nullptr;
    QWidget* _rowsArea = nullptr;
    QVBoxLayout* _rowsLayout = nullptr;
    std::vector<QPointer<QWidget>> _rows;
    bool _pressedBeside = false;

    struct Drag {
        int from = -1;
        int over = -1;
        QPointer<QLabel> copy;
        QPoint grabOffset;
    } _drag;
};
