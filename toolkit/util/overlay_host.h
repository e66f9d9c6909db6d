#pragma once

#include <QMargins>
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
// A layer may keep a column at the window's right edge to itself (the
// notification cards): while it is shown, the window's pages (through its
// contents margins) and the other layers are laid out beside that column, so
// it covers none of their controls.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    // Attaches a host to the window (once; later calls return the same host).
    static OverlayHost* attach(QWidget* window);
    // The host of the widget's window; nullptr when none is attached.
    static OverlayHost* of(const QWidget* widget);

    QWidget* window() const { return _window; }

    // Shows the layer above the pages and every earlier layer; the host's
    // window takes ownership. With a `rightColumn` width the layer keeps that
    // column to itself (the layer itself still spans the whole window).
    void insert(QWidget* layer, int rightColumn = 0);
    // Takes the layer away and deletes it later; a layer that is not (or no
    // longer) inserted is left alone.
    void remove(QWidget* layer);
    bool contains(const QWidget* layer) const;
    // The layers shown, oldest first.
    std::vector<QWidget*> layers() const;
    // The window's area left to its pages and to the layers without a column.
    QRect pageArea() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);
    void fitAndRaise();

    struct Entry {
        QPointer<QWidget> layer;
        int rightColumn = 0;
    };

    int reservedColumn() const;

    QPointer<QWidget> _window;
    QMargins _windowMargins;  // the window's own, before any column
    std::vector<Entry> _layers;
};
