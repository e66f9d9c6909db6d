/*
 * Declares the four notification kinds with their name conversions, and the notification object.
 * The base class holds an optional title, the message and the type, and each kind has a subclass
 * whose constructor fixes the type. A caller can pick the type at run time through the base
 * constructor, or fix it at compile time with a subclass.
 */
#pragma once

#include <QString>

#include <optional>

enum class NotificationTypeEnum { information, success, warning, error };

// The JSON text: the value's name.
QString notificationTypeName(NotificationTypeEnum type);
// Gives no value for any text other than the four exact lowercase names.
std::optional<NotificationTypeEnum> notificationTypeFromName(const QString& name);

// A notification shown to the operator. Held by shared_ptr; identity is the object.
class AppNotification {
public:
    AppNotification(std::optional<QString> title, QString message, NotificationTypeEnum type)
        : title(std::move(title)), message(std::move(message)), type(type) {}
    // Virtual, so a subclass held through an AppNotification pointer is destroyed fully.
    virtual ~AppNotification() = default;

    std::optional<QString> title;
    QString message;
    NotificationTypeEnum type;
};

class InformationNotification : public AppNotification {
public:
    InformationNotification(std::optional<QString> title, QString message)
        : AppNotification(std::move(title), std::move(message), NotificationTypeEnum::information) {}
};

class SuccessNotification : public AppNotification {
public:
    SuccessNotification(std::optional<QString> title, QString message)
        : AppNotification(std::move(title), std::move(message), NotificationTypeEnum::success) {}
};

class WarningNotification : public AppNotification {
public:
    WarningNotification(std::optional<QString> title, QString message)
        : AppNotification(std::move(title), std::move(message), NotificationTypeEnum::warning) {}
};

class ErrorNotification : public AppNotification {
public:
    ErrorNotification(std::optional<QString> title, QString message)
        : AppNotification(std::move(title), std::move(message), NotificationTypeEnum::error) {}
};
