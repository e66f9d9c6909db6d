#pragma once

// The whole window walked as an operator does, by the keyboard and by the
// mouse, from the home page: what is open over it (pages, modal layers,
// dialogs) is found by property, and so are the controls Tab reaches and
// the buttons that open or close something. No list of control names.

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/toolkit/keyboard/keyboard_window_fixture.h"
#include "toolkit/services/ui_notificator/app_notification_renderer.h"
#include "toolkit/services/ui_notificator/notification_layer.h"
#include "toolkit/ui/card_places.h"
#include "toolkit/ui/card_places_reserve.h"
#include "toolkit/ui/focus_chain.h"
#include "toolkit/util/backdrop.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit_services/services/notification_service/app_notification.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace window_walk {

using test_support::spinUntil;

// Counts the presses (and double clicks) that reach a widget: installed on
// the application before the click guard's filter runs again last, so it
// sees what the guard lets through.
class PressRecorder : public QObject {
public:
    PressRecorder() {
        qApp->installEventFilter(this);
        // Application filters run newest first: the guard runs before this.
        if (QObject* guard = qApp->findChild<QObject*>(QStringLiteral("clickGuard"), Qt::FindDirectChildrenOnly)) {
            qApp->removeEventFilter(guard);
            qApp->installEventFilter(guard);
        }
    }
    ~PressRecorder() override { qApp->removeEventFilter(this); }

    void clear() {
        _reached.clear();
        _last = nullptr;
    }
    // The widgets that the presses reached first, in order.
    const std::vector<QString>& reached() const { return _reached; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
            watched->isWidgetType()) {
            const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
            // An event that travels on to the parents counts once.
            if (event != _last || at != _lastAt) {
                QString name = watched->objectName();
                if (name.isEmpty()) name = QString::fromLatin1(watched->metaObject()->className());
                _reached.push_back((event->type() == QEvent::MouseButtonDblClick ? QStringLiteral("double click on ")
                                                                                 : QStringLiteral("press on ")) +
                                   name);
            }
            _last = event;
            _lastAt = at;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<QString> _reached;
    const QEvent* _last = nullptr;
    quint64 _lastAt = 0;
};

// One step of a way through the window: the button with that object name
// (the ordinal-th shown one of that name) in what is open on top.
struct Step {
    QString name;
    int ordinal = 0;
    std::string text() const { return name.toStdString() + (ordinal > 0 ? "#" + std::to_string(ordinal) : ""); }
};
using Way = std::vector<Step>;

inline std::string wayText(const Way& way) {
    std::string out = "home";
    for (const Step& step : way) out += " > " + step.text();
    return out;
}

// What a press did to what is open.
enum class Outcome { nothing, opened, closed, replaced };

inline const char* outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::nothing:
            return "nothing";
        case Outcome::opened:
            return "opened";
        case Outcome::closed:
            return "closed";
        case Outcome::replaced:
            return "replaced";
    }
    return "";
}

class WindowWalkTest : public keyboard_test::KeyboardWindowTest {
protected:
    void SetUp() override {
        KeyboardWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // Cards stay until closed.
        const AppSettings current = SettingsService::instance()->currentSettings();
        SettingsService::instance()->saveSettings(
            current.copyWith(std::nullopt, std::nullopt, std::nullopt,
                             NotificationSettings::defaults().copyWith(NotificationSettings::TimeoutMap{})));
        ASSERT_TRUE(spinUntil(
            [] { return SettingsService::instance()->currentSettings().notifications.autoHideTimeouts.empty(); }));
        recorder = std::make_unique<PressRecorder>();
    }

    void TearDown() override {
        recorder.reset();
        reset();
        KeyboardWindowTest::TearDown();
    }

    // --- What is open ---------------------------------------------------

    // Bottom to top: the pages, the modal layers, the dialogs.
    std::vector<QWidget*> openRoots() const {
        std::vector<QWidget*> roots;
        Navigator* navigator = app->navigator();
        for (int i = 0; i < navigator->depth(); ++i) roots.push_back(navigator->widget(i));
        if (auto* host = OverlayHost::of(window.get())) {
            for (QWidget* shown : host->layers()) {
                // A dialog's own backdrop belongs to the dialog.
                if (qobject_cast<Backdrop*>(shown) != nullptr && shown->isVisible() &&
                    shown->objectName() != QStringLiteral("dialogBackdrop")) {
                    roots.push_back(shown);
                }
            }
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(top) != nullptr && top->isVisible()) roots.push_back(top);
        }
        return roots;
    }

    QWidget* topRoot() const {
        const auto roots = openRoots();
        return roots.empty() ? nullptr : roots.back();
    }

    static bool isPage(const QWidget* root) { return qobject_cast<const Navigator*>(root->parentWidget()) != nullptr; }
    // A dialog of the platform's (a file chooser): not the window's own.
    static bool isForeign(const QWidget* root) { return qobject_cast<const QFileDialog*>(root) != nullptr; }

    static QString rootName(const QWidget* root) {
        return root->objectName().isEmpty() ? QString::fromLatin1(root->metaObject()->className()) : root->objectName();
    }

    static Outcome compare(const std::vector<QWidget*>& before, const std::vector<QWidget*>& after) {
        auto missing = [](const std::vector<QWidget*>& from, const std::vector<QWidget*>& in) {
            return std::any_of(from.begin(), from.end(),
                               [&](QWidget* w) { return std::find(in.begin(), in.end(), w) == in.end(); });
        };
        const bool added = missing(after, before);
        const bool gone = missing(before, after);
        if (added && gone) return Outcome::replaced;
        if (added) return Outcome::opened;
        if (gone) return Outcome::closed;
        return Outcome::nothing;
    }

    // Runs the events until no widget of what is open moves any more (a
    // layer sliding in, a page being laid out).
    void settle() const {
        std::map<const QWidget*, QRect> last;
        spinUntil([&] {
            widget_test_support::flushPostedEvents();
            std::map<const QWidget*, QRect> now;
            for (QWidget* root : openRoots()) {
                // A layer still sliding in.
                for (auto* animation : root->findChildren<QAbstractAnimation*>()) {
                    if (animation->state() == QAbstractAnimation::Running) return false;
                }
                now[root] = QRect(root->mapToGlobal(QPoint()), root->size());
                for (QWidget* child : root->findChildren<QWidget*>()) {
                    if (child->isVisible()) now[child] = QRect(child->mapToGlobal(QPoint()), child->size());
                }
            }
            const bool same = !now.empty() && now == last;
            last = std::move(now);
            return same;
        });
        // A window manager activates a dialog that opens.
        if (QWidget* top = topRoot(); top != nullptr && top->isWindow() && QApplication::activeWindow() != top) {
            QApplication::setActiveWindow(top);
            widget_test_support::flushPostedEvents();
        }
    }

    // Closes everything over the home page and gives the window the keyboard.
    void reset() {
        for (int round = 0; round < 5; ++round) {
            bool closedOne = false;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
                    dialog->done(QDialog::Rejected);
                    closedOne = true;
                }
            }
            if (auto* host = OverlayHost::of(window.get())) {
                for (QWidget* shown : host->layers()) {
                    if (qobject_cast<Backdrop*>(shown) != nullptr) {
                        host->remove(shown);
                        closedOne = true;
                    }
                }
            }
            widget_test_support::flushPostedEvents();
            if (!closedOne) break;
        }
        app->navigator()->popToHome();
        QApplication::setActiveWindow(window.get());
        settle();
    }

    // --- The way there ----------------------------------------------------

    // The button of a step in the top root, or nullptr.
    QAbstractButton* find(const Step& step) const {
        QWidget* root = topRoot();
        if (root == nullptr) return nullptr;
        int seen = 0;
        for (auto* button : root->findChildren<QAbstractButton*>(step.name)) {
            if (!button->isVisible()) continue;
            if (seen++ == step.ordinal) return button;
        }
        return nullptr;
    }

    Step stepOf(QAbstractButton* button) const {
        QWidget* root = topRoot();
        int ordinal = 0;
        for (auto* same : root->findChildren<QAbstractButton*>(button->objectName())) {
            if (same == button) break;
            if (same->isVisible()) ++ordinal;
        }
        return Step{button->objectName(), ordinal};
    }

    // Goes the way from the home page, each button pressed where it has the
    // focus; false when a step does not open what it opened before.
    bool go(const Way& way) {
        reset();
        for (const Step& step : way) {
            QAbstractButton* button = find(step);
            if (button == nullptr) {
                ADD_FAILURE() << "no " << step.text() << " on the way " << wayText(way);
                return false;
            }
            const auto before = openRoots();
            button->setFocus(Qt::TabFocusReason);
            button->click();
            if (!spinUntil([&] { return compare(before, openRoots()) != Outcome::nothing; }, keyboard_test::kKeyboardWait)) {
                ADD_FAILURE() << step.text() << " opened nothing on the way " << wayText(way);
                return false;
            }
            settle();
        }
        return true;
    }

    // --- The keyboard walk ------------------------------------------------

    static QString accessibleName(QWidget* widget) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        return iface != nullptr ? iface->text(QAccessible::Name) : QString();
    }

    static QString describe(const QWidget* widget) {
        if (widget == nullptr) return QStringLiteral("<none>");
        return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                              : widget->objectName();
    }

    // What of the widget can be seen, in the window's coordinates.
    static QRect seenArea(QWidget* widget) {
        QWidget* top = widget->window();
        QRect area(widget->mapTo(top, QPoint()), widget->size());
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            // Of a view, its current cell.
            const QModelIndex current = view->currentIndex();
            if (!current.isValid()) return {};
            const QRect cell = view->visualRect(current);
            area = QRect(view->viewport()->mapTo(top, cell.topLeft()), cell.size()) &
                   QRect(view->viewport()->mapTo(top, QPoint()), view->viewport()->size());
        }
        for (QWidget* parent = widget->parentWidget(); parent != nullptr && parent != top;
             parent = parent->parentWidget()) {
            area &= QRect(parent->mapTo(top, QPoint()), parent->size());
        }
        return area;
    }

    // The cards shown, in the window's coordinates.
    std::vector<QRect> shownCards() const {
        std::vector<QRect> cards;
        auto* layer = window->findChild<NotificationLayer*>(QStringLiteral("notificationLayer"));
        if (layer == nullptr || !layer->isVisible()) return cards;
        for (auto* card : layer->cards()) {
            if (card->isVisible()) cards.emplace_back(card->card()->mapTo(window.get(), QPoint()), card->card()->size());
        }
        return cards;
    }

    static bool inScrollArea(const QWidget* widget) {
        for (const QWidget* p = widget->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
            if (qobject_cast<const QScrollArea*>(p) != nullptr) return true;
        }
        return false;
    }

    // Whether the cards hide the stop: a control that meets the places (one
    // that scrolls: a card shown), or content (the current cell of a view,
    // a text) that lies wholly in them, as the rows of a view may pass
    // under the cards.
    bool underPlaces(QWidget* stop, const QRect& places) const {
        const QRect seen = seenArea(stop);
        if (seen.isEmpty()) return false;
        if (!CardPlacesReserve::isControl(stop)) return seen.left() >= places.left();
        if (!inScrollArea(stop)) return seen.intersects(places);
        const auto cards = shownCards();
        return std::any_of(cards.begin(), cards.end(), [&](const QRect& card) { return card.intersects(seen); });
    }

    // The stops Tab (or Shift+Tab) visits from the focus round to it again.
    std::vector<QWidget*> cycle(QWidget* root, bool forward) {
        std::vector<QWidget*> visited;
        QWidget* start = QApplication::focusWidget();
        if (start == nullptr) return visited;
        visited.push_back(start);
        for (int presses = 0; presses < 150; ++presses) {
            key(forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QWidget* now = QApplication::focusWidget();
            if (now == start) return visited;
            if (now == nullptr || std::find(visited.begin(), visited.end(), now) != visited.end()) {
                ADD_FAILURE() << "the " << (forward ? "Tab" : "Shift+Tab") << " cycle of " << describe(root).toStdString()
                              << " does not come back to " << describe(start).toStdString() << " but reaches "
                              << describe(now).toStdString();
                return visited;
            }
            visited.push_back(now);
        }
        ADD_FAILURE() << "no end to the cycle of " << describe(root).toStdString();
        return visited;
    }

    // Tab and Shift+Tab visit the same stops, each inside the root, named,
    // marked as focused and (on a page) clear of the card places; the
    // stops, in Tab order.
    std::vector<QWidget*> walk(QWidget* root) {
        SCOPED_TRACE("walk of " + describe(root).toStdString());
        const std::vector<QWidget*> forward = cycle(root, true);
        QStringList outside, nameless, unmarked, underCards;
        const QRect places = CardPlaces::rect(window->size());
        // Each stop checked while it has the focus: the cycle once more.
        for (std::size_t i = 0; i < forward.size(); ++i) {
            QWidget* stop = QApplication::focusWidget();
            if (stop == nullptr) break;
            const QString name = describe(stop);
            if (stop != root && !root->isAncestorOf(stop)) outside << name;
            if (accessibleName(stop).trimmed().isEmpty()) nameless << name;
            if (!ringAround(stop)) unmarked << name;
            if (isPage(root) && underPlaces(stop, places)) underCards << name;
            key(Qt::Key_Tab);
        }
        const std::vector<QWidget*> backward = cycle(root, false);
        const std::set<QWidget*> forwardSet(forward.begin(), forward.end());
        const std::set<QWidget*> backwardSet(backward.begin(), backward.end());
        QStringList onlyForward, onlyBackward;
        for (QWidget* w : forward) {
            if (backwardSet.count(w) == 0) onlyForward << describe(w);
        }
        for (QWidget* w : backward) {
            if (forwardSet.count(w) == 0) onlyBackward << describe(w);
        }
        EXPECT_FALSE(forward.empty()) << "no stop";
        EXPECT_EQ(onlyForward, QStringList()) << "reached by Tab, not by Shift+Tab";
        EXPECT_EQ(onlyBackward, QStringList()) << "reached by Shift+Tab, not by Tab";
        EXPECT_EQ(outside, QStringList()) << "the focus left " << describe(root).toStdString();
        EXPECT_EQ(nameless, QStringList()) << "stops without an accessible name";
        EXPECT_EQ(unmarked, QStringList()) << "stops without a visible focus";
        EXPECT_EQ(underCards, QStringList()) << "stops under the card places";
        return forward;
    }

    // Two cards in the places.
    void showTwoCards() {
        for (int i = 0; i < 2; ++i) {
            NotificationService::instance().add(std::make_shared<WarningNotification>(
                QStringLiteral("Task completed with errors"), QStringLiteral("Reboot task where completed with errors")));
        }
        ASSERT_TRUE(spinUntil([&] {
            auto* cards = window->findChild<NotificationLayer*>(QStringLiteral("notificationLayer"));
            if (cards == nullptr) return false;
            const auto shown = cards->cards();
            return shown.size() >= 2 && std::all_of(shown.begin(), shown.end(), [](auto* c) { return c->isResting(); });
        }));
    }

    // --- Openers ------------------------------------------------------------

    // A page opens on the first control of its body; on its title bar only where its body has none.
    static void expectOnFirstControl(QWidget* page) {
        QWidget* focus = QApplication::focusWidget();
        auto* titleBar = page->findChild<QWidget*>(QStringLiteral("pageTitleBar"));
        if (focus == nullptr || titleBar == nullptr || !titleBar->isAncestorOf(focus)) return;
        QStringList inBody;
        for (QWidget* stop : FocusChain::tabStops(page)) {
            if (!titleBar->isAncestorOf(stop)) inBody << describe(stop);
        }
        EXPECT_EQ(inBody, QStringList()) << describe(page).toStdString() << " opens with the focus on "
                                         << describe(focus).toStdString() << ", not on its first control";
    }

    // Closes the root from the keyboard: Escape, or a page's back arrow.
    void closeByKeyboard(QWidget* root) {
        if (isForeign(root)) {
            qobject_cast<QDialog*>(root)->reject();
        } else if (isPage(root)) {
            auto* back = root->findChild<QToolButton*>(QStringLiteral("pageBack"));
            ASSERT_NE(back, nullptr) << describe(root).toStdString();
            back->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Space);
        } else {
            if (!root->isAncestorOf(QApplication::focusWidget())) QApplication::focusWidget()->clearFocus();
            key(Qt::Key_Escape);
        }
        QPointer<QWidget> guard(root);
        EXPECT_TRUE(spinUntil([&] { return guard.isNull() || !guard->isVisible(); }))
            << describe(root).toStdString() << " stays open";
    }

    struct Tried {
        Outcome outcome = Outcome::nothing;
        QString opened;  // the name of what opened
    };

    // Presses the button with Enter where it has the focus: it is pressed
    // once; what it opens takes the focus and gives it back when closed.
    Tried tryByKeyboard(const Way& way, const Step& step) {
        Tried tried;
        if (!go(way)) return tried;
        QAbstractButton* button = find(step);
        if (button == nullptr || !button->isEnabled()) return tried;
        QPointer<QAbstractButton> guard(button);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        const auto before = openRoots();
        button->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), button);
        key(Qt::Key_Return);
        settle();
        EXPECT_EQ(clicks.size(), 1) << "Enter presses the focused " << step.text();
        const auto after = openRoots();
        tried.outcome = compare(before, after);
        if (tried.outcome != Outcome::opened && tried.outcome != Outcome::replaced) return tried;
        QWidget* opened = after.back();
        tried.opened = rootName(opened);
        if (!isForeign(opened)) {
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus != nullptr && opened->isAncestorOf(focus))
                << tried.opened.toStdString() << " opens with the focus on " << describe(focus).toStdString();
            if (isPage(opened)) expectOnFirstControl(opened);
        }
        closeByKeyboard(opened);
        settle();
        // Back on the button, or, where it went with what held it, on what opened that.
        QWidget* expected = guard ? static_cast<QWidget*>(guard.data()) : (way.empty() ? nullptr : find(way.back()));
        if (expected != nullptr) {
            EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == expected; }))
                << "closing " << tried.opened.toStdString() << " leaves the focus on "
                << describe(QApplication::focusWidget()).toStdString() << ", not on " << describe(expected).toStdString();
        }
        return tried;
    }

    // A double click on the button (as QTest gives it, through the window):
    // what the first click opens or closes happens once, and no press of
    // the burst reaches anything else.
    void tryByMouse(const Way& way, const Step& step, const Tried& byKeyboard) {
        if (!go(way)) return;
        QAbstractButton* button = find(step);
        if (button == nullptr || !button->isEnabled()) return;
        const auto before = openRoots();
        recorder->clear();
        clicks(button->mapToGlobal(button->rect().center()), 2);
        settle();
        const auto after = openRoots();
        const Outcome outcome = compare(before, after);
        EXPECT_EQ(outcomeText(outcome), std::string(outcomeText(byKeyboard.outcome)))
            << "a double click does what Enter does";
        const auto& reached = recorder->reached();
        if (outcome == Outcome::nothing) return;
        EXPECT_EQ(reached.size(), 1u) << "the burst reaches: " << QStringList(reached.begin(), reached.end()).join(", ").toStdString();
        const int change = static_cast<int>(after.size()) - static_cast<int>(before.size());
        if (outcome == Outcome::opened) {
            EXPECT_EQ(change, 1) << "one thing opens";
        }
        if (outcome == Outcome::closed) {
            EXPECT_EQ(change, -1) << "one thing closes";
        }
    }

    // The shown window at a point of the screen, the last shown first (the
    // screen offscreen may be smaller than the window).
    static QWindow* windowAt(QPoint global) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if ((*it)->isVisible() && (*it)->geometry().contains(global)) return *it;
        }
        return nullptr;
    }

    // Clicks in a burst at a point of the screen, as a window system gives
    // them (through QTest, in the double-click interval): each press goes
    // to the window under the pointer then (a click may close its own), and
    // the event loop turns between the clicks.
    static void clicks(QPoint global, int count) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                // This click follows the one before at once.
                QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
                widget_test_support::flushPostedEvents();
            }
            QWindow* under = windowAt(global);
            if (under == nullptr) {
                ADD_FAILURE() << "no window under " << global.x() << "," << global.y();
                return;
            }
            QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(global));
        }
    }

    // The buttons among the stops.
    std::vector<Step> buttonsAmong(const std::vector<QWidget*>& stops) const {
        std::vector<Step> steps;
        for (QWidget* stop : stops) {
            auto* button = qobject_cast<QAbstractButton*>(stop);
            if (button == nullptr || button->isCheckable()) continue;
            if (qobject_cast<QPushButton*>(button) == nullptr && qobject_cast<QToolButton*>(button) == nullptr) continue;
            steps.push_back(stepOf(button));
        }
        return steps;
    }

    // Walks what the way opens (once for each name), then tries each of its
    // buttons by the keyboard and by the mouse, and goes on into what they
    // open, down to `depth` more levels.
    void crawl(const Way& way, int depth) {
        SCOPED_TRACE(wayText(way));
        if (!go(way)) return;
        QWidget* root = topRoot();
        ASSERT_NE(root, nullptr);
        if (isForeign(root) || !walked.insert(rootName(root)).second) return;
        if (isPage(root)) showTwoCards();
        if (QApplication::focusWidget() == nullptr || !root->isAncestorOf(QApplication::focusWidget())) {
            ADD_FAILURE() << rootName(root).toStdString() << " has not the focus";
            return;
        }
        const std::vector<QWidget*> stops = walk(root);
        // Every tab of a tab widget.
        for (auto* tabs : root->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible()) continue;
            for (int tab = 1; tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                settle();
                tabs->tabBar()->setFocus(Qt::TabFocusReason);
                SCOPED_TRACE(tabs->tabText(tab).toStdString());
                walk(root);
            }
            tabs->setCurrentIndex(0);
        }
        const std::vector<Step> buttons = buttonsAmong(stops);
        std::vector<Way> deeper;
        for (const Step& step : buttons) {
            SCOPED_TRACE(step.text());
            const Tried tried = tryByKeyboard(way, step);
            tryByMouse(way, step, tried);
            tries.push_back({wayText(way) + " > " + step.text(), tried.outcome, tried.opened});
            if ((tried.outcome == Outcome::opened || tried.outcome == Outcome::replaced) && depth > 0 &&
                walked.count(tried.opened) == 0) {
                Way next = way;
                next.push_back(step);
                deeper.push_back(next);
            }
        }
        for (const Way& next : deeper) crawl(next, depth - 1);
    }

    struct Try {
        std::string where;
        Outcome outcome;
        QString opened;
    };

    std::unique_ptr<PressRecorder> recorder;
    std::set<QString> walked;
    std::vector<Try> tries;
};

}  // namespace window_walk
