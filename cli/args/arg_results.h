#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What a parser read: the options given on the command line, the defaults of
// the others and the free arguments, in their order.
class ArgResults {
public:
    ArgResults() = default;
    ArgResults(QHash<QString, QString> given, QSet<QString> flags, QHash<QString, QString> defaults,
               QStringList rest)
        : _given(std::move(given)), _flags(std::move(flags)), _defaults(std::move(defaults)), _rest(std::move(rest)) {}

    // Whether the option or flag appeared on the command line ("" counts).
    bool wasParsed(const QString& name) const { return _given.contains(name) || _flags.contains(name); }
    // The given value, else the default, else none.
    std::optional<QString> value(const QString& name) const {
        if (auto it = _given.find(name); it != _given.end()) return *it;
        if (auto it = _defaults.find(name); it != _defaults.end()) return *it;
        return std::nullopt;
    }
    bool flag(const QString& name) const { return _flags.contains(name); }
    // The free arguments.
    const QStringList& rest() const { return _rest; }

private:
    QHash<QString, QString> _given;
    QSet<QString> _flags;
    QHash<QString, QString> _defaults;
    QStringList _rest;
};
