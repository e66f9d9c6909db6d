/*
 * Shows a modal card over the window through an overlay host and hands its answer to a waiting
 * coroutine through a shared completer. showOver inserts the dialog and waits, and finish takes
 * the card down and completes the answer once. The destructor completes with nullopt when no
 * answer came.
 */
#include "toolkit/screens/common/overlay_card_dialog.h"

#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>

#include "toolkit/util/overlay_host.h"

OverlayCardDialog::OverlayCardDialog(bool dismissible, QWidget* parent)
    : Backdrop(QColor(0, 0, 0, 0x8A), parent), _dismissible(dismissible) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("dialogCard"));
    // Clicks on the card do not propagate to the backdrop, so only clicks beside the card reach
    // it.
    _card->setAttribute(Qt::WA_NoMousePropagation);
    _card->setAttribute(Qt::WA_StyledBackground);
    _card->setStyleSheet(QStringLiteral("#dialogCard { background: white; border-radius: 12px; }"));
    _card->setMinimumWidth(280);
    _card->setMaximumWidth(560);
    _cardLayout = new QVBoxLayout(_card);
    _cardLayout->setContentsMargins(24, 20, 24, 16);
    _cardLayout->setSpacing(16);
    outer->addWidget(_card, 0, Qt::AlignCenter);
    connect(this, &Backdrop::clicked, this, [this] {
        if (_dismissible) finish(std::nullopt);
    });
}

OverlayCardDialog::~OverlayCardDialog() {
    // Destroyed without an answer: resume the waiter from the event loop, not from here.
    if (!_answer.isCompleted()) {
        auto answer = _answer;
        // Completing from a zero-delay timer resumes the waiter after the destructor has returned.
        // The lambda holds its own copy of the completer, which completes the same answer, as
        // finish relies on too.
        QTimer::singleShot(0, [answer]() mutable { answer.complete(std::nullopt); });
    }
}

QCoro::Task<std::optional<int>> OverlayCardDialog::showOver(QWidget* context) {
    // The coroutine keeps its own copy of the completer, because the dialog can be deleted while
    // the coroutine waits.
    auto answer = _answer;
    OverlayHost* host = context != nullptr ? OverlayHost::attach(context->window()) : nullptr;
    // A null context or a window without a host ends with nullopt and schedules the dialog's
    // deletion.
    if (host == nullptr) {
        deleteLater();
        co_return std::nullopt;
    }
    host->insert(this);
    co_return co_await answer.future();
}

void OverlayCardDialog::finish(std::optional<int> answer) {
    if (_answer.isCompleted()) return;
    auto completer = _answer;
    // A dialog inside its host is removed through the host; otherwise it is hidden and deleted
    // later. Completion comes last, so the waiter resumes with the card already gone.
    if (auto* host = OverlayHost::of(this); host != nullptr && host->contains(this)) {
        host->remove(this);
    } else {
        hide();
        deleteLater();
    }
    completer.complete(answer);
}
