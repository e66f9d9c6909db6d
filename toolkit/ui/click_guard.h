#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

// The one rule for every opener: a click that opens (or closes) a page, a
// layer or a dialog ends there. The presses that follow it within the
// double-click interval (QApplication::doubleClickInterval(), each counted
// from the one before, so a triple click too) and land on what it opened,
// or on the window where it closed something, do nothing: neither their
// press, double click nor release reaches a widget. The openers arm it: the
// page stack, the modal layers and the dialogs (not each page or button).
// One event filter on the application; main thread only.
//
//   ClickGuard::arm(page);   // after the click's page is shown
class ClickGuard : public QObject {
    Q_OBJECT
public:
    // Installs the filter (once); the framework's roots do it when built.
    static void install();
    // After an opening: when the last input was a click, the presses of
    // its burst that land on `root` (or in it) are swallowed. A top-level
    // window as root guards the whole window (after a closing).
    static void arm(QWidget* root);
    // The widget that took the last click (its release), while the last
    // input came from the mouse; nullptr after a key.
    static QWidget* lastClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ClickGuard(QObject* parent);
    static ClickGuard* instance();
    bool guards(const QWidget* target) const;

    // The timestamp of the last press seen, and whether input came from the mouse last.
    quint64 _lastPress = 0;
    bool _pressSeen = false;
    bool _mouseLast = false;
    QPointer<QWidget> _clicked;
    const QEvent* _releaseSeen = nullptr;
    quint64 _releaseAt = 0;
    // The burst: the last press that counts to it, and the roots it guards.
    quint64 _burstPress = 0;
    std::vector<QPointer<QWidget>> _armed;
    // A press was swallowed: so are its double click and release.
    bool _swallowing = false;
};
