#pragma once

#include <any>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

// How typed iteration values cross the untyped boundary between the sub-tasks
// of a composite task. An empty std::any stands for "nothing": a void result
// (std::monostate), an empty optional, a null pointer.
template <typename T>
struct TaskValue {
    static std::any toAny(const T& value) { return std::any(value); }
    static T fromAny(const std::any& value) {
        if (const T* typed = std::any_cast<T>(&value)) return *typed;
        throw std::invalid_argument(value.has_value()
                                        ? "The step received a value of an unexpected type"
                                        : "The step received no value");
    }
};

template <>
struct TaskValue<std::monostate> {
    static std::any toAny(const std::monostate&) { return {}; }
    static std::monostate fromAny(const std::any&) { return {}; }
};

template <>
struct TaskValue<std::any> {
    static std::any toAny(const std::any& value) { return value; }
    static std::any fromAny(const std::any& value) { return value; }
};

template <typename T>
struct TaskValue<std::optional<T>> {
    static std::any toAny(const std::optional<T>& value) {
        return value ? TaskValue<T>::toAny(*value) : std::any();
    }
    static std::optional<T> fromAny(const std::any& value) {
        if (!value.has_value()) return std::nullopt;
        if (const auto* wrapped = std::any_cast<std::optional<T>>(&value)) return *wrapped;
        return TaskValue<T>::fromAny(value);
    }
};

template <typename T>
struct TaskValue<std::shared_ptr<T>> {
    static std::any toAny(const std::shared_ptr<T>& value) {
        return value ? std::any(value) : std::any();
    }
    static std::shared_ptr<T> fromAny(const std::any& value) {
        if (!value.has_value()) return nullptr;
        if (const auto* typed = std::any_cast<std::shared_ptr<T>>(&value)) return *typed;
        throw std::invalid_argument("The step received a value of an unexpected type");
    }
};

// The type under which an iteration result is stored: void becomes std::monostate.
template <typename T>
using TaskStored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
