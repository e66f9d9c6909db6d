#include "toolkit/util/subscription_holder.h"

namespace {
constexpr const char* kHolderName = "subscriptionHolder";
}

SubscriptionHolder::SubscriptionHolder(QObject* context) : QObject(context) {
    setObjectName(QLatin1String(kHolderName));
}

SubscriptionHolder::~SubscriptionHolder() { cancelAll(); }

SubscriptionHolder* SubscriptionHolder::of(QObject* context) {
    if (auto* holder = context->findChild<SubscriptionHolder*>(QLatin1String(kHolderName), Qt::FindDirectChildrenOnly)) {
        return holder;
    }
    auto* holder = new SubscriptionHolder(context);
    // End the subscriptions as soon as the context starts dying, before its
    // children (and members of derived classes already gone) are destroyed.
    connect(context, &QObject::destroyed, holder, [holder] { holder->cancelAll(); });
    return holder;
}

void SubscriptionHolder::keep(StreamSubscription subscription) {
    if (subscription.isActive()) _subscriptions.push_back(std::move(subscription));
}

void SubscriptionHolder::cancelAll() {
    auto subscriptions = std::move(_subscriptions);
    _subscriptions.clear();
    for (auto& s : subscriptions) s.cancel();
}
