#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

// A full-size layer that takes clicks only on its solid widgets (cards and
// their buttons): everywhere else, and always while it holds no solid
// widget, clicks reach the window below. The solid widgets may be anywhere
// among its descendants and may move, resize or animate.
class PassThroughLayer : public QWidget {
    Q_OBJECT
public:
    explicit PassThroughLayer(QWidget* parent = nullptr);
    ~PassThroughLayer() override;

    // Takes clicks on the widget's area from now on, until it is destroyed
    // or hidden.
    void addSolid(QWidget* widget);
    // The area that takes clicks, in the layer's coordinates.
    QRegion solidRegion() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleUpdate();
    void updateMask();

    std::vector<QPointer<QWidget>> _solids;
    std::vector<QPointer<QWidget>> _watched;
    bool _updateScheduled = false;
};
