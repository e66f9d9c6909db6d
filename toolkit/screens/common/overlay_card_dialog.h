#pragma once

#include <QCoroTask>

#include <optional>

#include "toolkit/util/backdrop.h"
#include "toolkit_services/util/completer.h"

class QFrame;
class QVBoxLayout;

// A modal card over the whole window: a translucent backdrop that takes
// every click, around a centred white card that subclasses fill. A
// dismissible card closes without an answer on a click beside it or on
// Escape; another one closes only through finish(). The focus stays in the
// card while it is shown (Backdrop). Main thread only.
//
//   QPointer self(this);
//   const std::optional<bool> yes = co_await YesNoDialog::ask(this, text);
//   if (!self || yes != true) co_return;
class OverlayCardDialog : public Backdrop {
    Q_OBJECT
public:
    explicit OverlayCardDialog(bool dismissible, QWidget* parent = nullptr);
    ~OverlayCardDialog() override;

    QFrame* card() const { return _card; }
    QVBoxLayout* cardLayout() const { return _cardLayout; }

    // Shows the card over the window of `context` (above every layer) and
    // completes with the answer of finish(), or nullopt when it is dismissed
    // or destroyed first. At most once per dialog.
    QCoro::Task<std::optional<int>> showOver(QWidget* context);
    // Closes the card with the answer (nullopt: none). Later calls do nothing.
    void finish(std::optional<int> answer);

private:
    const bool _dismissible;
    QFrame* _card;
    QVBoxLayout* _cardLayout;
    Completer<std::optional<int>> _answer;
};
