#pragma once

#include <QObject>

#include <memory>
#include <utility>

#include "toolkit/util/subscription_holder.h"
#include "toolkit_services/util/stream_subject.h"

// Binds a control to a controller's subject: the handler runs at once with
// the current value (whether or not the subject already has listeners), then
// with every new value, for as long as `context` lives.
class SubjectBinding {
public:
    template <typename T, typename Handler>
    static void follow(QObject* context, StreamSubject<T>& subject, Handler handler) {
        handler(subject.value());
        // A subject replays its value to a first listener inside listen(): already shown.
        auto replaying = std::make_shared<bool>(true);
        SubscriptionHolder::listen(context, subject, [handler, replaying](const T& value) mutable {
            if (*replaying) return;
            handler(value);
        });
        *replaying = false;
    }
};
