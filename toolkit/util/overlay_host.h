#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// The layers above a window's pages (column chooser, notification cards,
// drawer, modal panels). A layer is a child widget of the window, kept at the
// window's size and above its pages, newest on top. Main thread only.
//
//   auto* layer = new Backdrop;              // or any widget
//   OverlayHost::of(this)->insert(layer);
//   ...
//   OverlayHost::of(this)->remove(layer);    // deleted later
//
// A layer decides itself which clicks it takes: a Backdrop takes every
// click; a PassThroughLayer takes only the clicks on its cards.
//
// Layers float over the pages and never change their layout: the pages keep
// their geometry whatever layers come and go.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    // Where a layer stands among the others.
    enum class Stacking {
        // Above the pages and every earlier layer.
        onTop,
        // Above the pages but beneath every other layer, whenever it was
        // inserted: a panel, chooser or dialog shown over the pages covers it.
        beneathOthers,
    };

    // Attaches a host to the window (once; later calls return the same host).
    static OverlayHost* attach(QWidget* window);
    // The host of the widget's window; nullptr when none is attached.
    static OverlayHost* of(const QWidget* widget);

    QWidget* window() const { return _window; }

    // Shows the layer over the pages; the host's window takes ownership.
    void insert(QWidget* layer, Stacking stacking = Stacking::onTop);
    // Takes the layer away and deletes it later; a layer that is not (or no
    // longer) inserted is left alone.
    void remove(QWidget* layer);
    bool contains(const QWidget* layer) const;
    // The layers shown, bottom first.
    std::vector<QWidget*> layers() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);
    void fitAndRaise();

    struct Entry {
        QPointer<QWidget> layer;
        Stacking stacking = Stacking::onTop;
    };

    QPointer<QWidget> _window;
    std::vector<Entry> _layers;  // in insertion order
};
