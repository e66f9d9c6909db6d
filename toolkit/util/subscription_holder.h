#pragma once

#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

#include "toolkit_services/util/stream_subject.h"
#include "toolkit_services/util/stream_subscription.h"

// Ties stream subscriptions to a widget (or any QObject): they end when the
// object is destroyed, so a later publication never reaches a deleted widget.
//
//   SubscriptionHolder::listen(this, taskService.taskHistory(),
//                              [this](const History& h) { rebuild(h); });
//
// The handler runs only while the context lives. Subscriptions that must end
// earlier (following a changing source) belong in a StreamSubscription member.
class SubscriptionHolder : public QObject {
    Q_OBJECT
public:
    // The holder of `context`, created on first use as its child.
    static SubscriptionHolder* of(QObject* context);

    // Keeps the subscription until the context is destroyed.
    void keep(StreamSubscription subscription);
    // Ends every subscription kept so far.
    void cancelAll();

    // Subscribes `handler` to the subject for the life of `context`. A
    // StreamSubject delivers its current value at once when it had no listener.
    template <typename T, typename Handler>
    static void listen(QObject* context, StreamSubject<T>& subject, Handler handler) {
        QPointer<QObject> alive(context);
        of(context)->keep(subject.listen([alive, handler = std::move(handler)](const T& value) mutable {
            if (alive) handler(value);
        }));
    }

    // The same for any stream with listen(onData) (BroadcastStream).
    template <typename Stream, typename Handler>
    static void listenStream(QObject* context, Stream& stream, Handler handler) {
        QPointer<QObject> alive(context);
        of(context)->keep(stream.listen([alive, handler = std::move(handler)](const auto& value) mutable {
            if (alive) handler(value);
        }));
    }

    ~SubscriptionHolder() override;

private:
    explicit SubscriptionHolder(QObject* context);

    std::vector<StreamSubscription> _subscriptions;
};
