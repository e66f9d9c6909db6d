/*
 * Keeps the window's pages in a QStackedWidget whose last widget is the top. push adds and shows a
 * page, and pop removes the top but never the home page at index 0. pop hides that page, defers
 * its deletion, returns the focus and completes its pushForResult waiter through finish. A page
 * destroyed some other way completes its waiter with an invalid QVariant through its destroyed()
 * connection.
 */
#include "toolkit/util/navigator.h"

#include "toolkit/ui/click_guard.h"
#include "toolkit/ui/window_focus.h"

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    WindowFocus::install();
}

Navigator::~Navigator() {
    // Pages deleted below (popped ones still waiting for deletion too) must
    // not reach the navigator from their destroyed() signal any more.
    for (QObject* child : children()) disconnect(child, &QObject::destroyed, this, nullptr);
    // Pages deleted with the navigator answer their waiters with nothing.
    auto results = std::move(_results);
    for (auto& [page, completer] : results) completer.complete(QVariant());
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return navigator;
    }
    if (widget == nullptr) return nullptr;
    // A widget outside any navigator's pages falls back to its window's first Navigator, searched
    // recursively.
    return widget->window()->findChild<Navigator*>(QString(), Qt::FindChildrenRecursively);
}

void Navigator::push(QWidget* page) {
    if (page == nullptr) return;
    // The home page, the first one pushed, records no opener. opened() runs before the page takes
    // the focus on the line below.
    if (count() > 0) WindowFocus::opened(page);
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    ClickGuard::arm(page);
    emit topChanged(page);
}

QCoro::Task<QVariant> Navigator::pushForResult(QWidget* page) {
    Completer<QVariant> completer;
    _results.emplace(page, completer);
    // After pop(), finish() has already erased the entry, so this later destroyed() call returns
    // early.
    connect(page, &QObject::destroyed, this, [this, page] { finish(page, QVariant()); });
    push(page);
    co_return co_await completer.future();
}

void Navigator::pop(QVariant result) {
    if (count() <= 1) return;
    QWidget* page = widget(count() - 1);
    removeWidget(page);
    // Hidden before closed(), which expects a hidden root.
    page->hide();
    page->deleteLater();
    WindowFocus::closed(page);
    ClickGuard::arm(top());
    emit topChanged(top());
    // The waiter resumes last, once the new top is shown and has the focus.
    finish(page, result);
}

void Navigator::popToHome() {
    while (count() > 1) pop();
}

QWidget* Navigator::top() const { return count() > 0 ? widget(count() - 1) : nullptr; }

void Navigator::finish(QWidget* page, const QVariant& result) {
    auto it = _results.find(page);
    if (it == _results.end()) return;
    auto completer = it->second;
    _results.erase(it);
    completer.complete(result);
}
