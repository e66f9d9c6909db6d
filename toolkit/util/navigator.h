#pragma once

#include <QCoroTask>
#include <QStackedWidget>
#include <QVariant>

#include <map>

#include "toolkit_services/util/completer.h"

// The window's pages: the first page pushed is the home page, every later
// push opens a page over the current one, and pop() returns to the one below.
// A popped page is deleted (its destructor is its disposal). A page opens
// on its focus proxy (AppPage: its first control); when it closes the focus
// goes back to the control that opened it (WindowFocus), and the clicks of
// the burst that opened or closed it do nothing (ClickGuard). Main thread only.
//
//   Navigator::of(this)->push(new LogsScreen);
//   QVariant picked = co_await Navigator::of(this)->pushForResult(page);
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that shows `widget` (one of its pages or a widget inside
    // one), else the one of the widget's window; nullptr when there is none.
    static Navigator* of(const QWidget* widget);

    // Shows the page on top; the navigator takes ownership.
    void push(QWidget* page);
    // Shows the page on top and completes with the value of the pop() that
    // closes it (an invalid QVariant when it is closed otherwise).
    QCoro::Task<QVariant> pushForResult(QWidget* page);
    // Closes the top page, unless it is the home page.
    void pop(QVariant result = {});
    // Closes every page above the home page.
    void popToHome();

    QWidget* top() const;
    int depth() const { return count(); }

signals:
    void topChanged(QWidget* page);

private:
    void finish(QWidget* page, const QVariant& result);

    std::map<QWidget*, Completer<QVariant>> _results;
};
