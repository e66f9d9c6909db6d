/*
 * Keeps a command's options and separator texts in one list in registration order, turns arguments
 * into ArgResults and lays the list out as usage text. Lookups by name and by one-letter
 * abbreviation scan that list, so addOption's duplicate checks and parse use the same search.
 * parse collects given values and flags, then adds every option's default separately, and
 * ArgResults prefers a given value. usage measures every option's left column first, so help text
 * starts in one column for all options.
 */
#include "cli/args/arg_parser.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Total line width used to wrap the allowed-value list; the wrap width is this minus the help
// column.
constexpr int wrapColumn = 80;

QString quoted(const QString& text) { return QStringLiteral("\"%1\"").arg(text); }

// Four spaces stand in for "-x, " when there is no abbreviation, so long names line up with
// abbreviated ones.
QString leftColumn(const ArgOption& option) {
    const QString abbreviation =
        option.abbreviation.isEmpty() ? QStringLiteral("    ") : QStringLiteral("-%1, ").arg(option.abbreviation);
    return abbreviation + QStringLiteral("--") + option.name;
}

// The allowed values as "[a, b, c]", wrapped to the width.
QStringList allowedLines(const QStringList& allowed, int width) {
    QStringList lines;
    QString line = QStringLiteral("[");
    for (int i = 0; i < allowed.size(); ++i) {
        const QString piece = allowed[i] + (i + 1 < allowed.size() ? QStringLiteral(",") : QStringLiteral("]"));
        // Wraps only when the line already holds a value. Example, width 10 with xil, aml, bb, cv:
        // "[xil," then "[xil, aml," is exactly 10 and stays; adding "bb," would reach 14, so that
        // line is pushed and the rest becomes "bb, cv]". A value longer than the width still gets
        // a line of its own.
        if (line.size() > 1 && line.size() + 1 + piece.size() > width) {
            lines << line;
            line.clear();
        } else if (line.size() > 1) {
            line += QLatin1Char(' ');
        }
        line += piece;
    }
    lines << line;
    return lines;
}

}  // namespace

void ArgParser::addOption(ArgOption option) {
    // Names must be unique among options, and separators do not count; an abbreviation must be
    // empty or exactly one unused character.
    if (findOption(option.name) != nullptr) throw std::logic_error("option registered twice");
    if (!option.abbreviation.isEmpty() &&
        (option.abbreviation.size() != 1 || findAbbreviation(option.abbreviation[0]) != nullptr)) {
        throw std::logic_error("bad or repeated abbreviation");
    }
    _entries.emplace_back(std::move(option));
}

void ArgParser::addFlag(const QString& name, const QString& abbreviation, const QString& help) {
    ArgOption option;
    option.name = name;
    option.abbreviation = abbreviation;
    option.help = help;
    option.isFlag = true;
    addOption(std::move(option));
}

void ArgParser::addSeparator(const QString& text) { _entries.emplace_back(Separator{text}); }

const ArgOption* ArgParser::findOption(const QString& name) const {
    for (const auto& entry : _entries) {
        if (const auto* option = std::get_if<ArgOption>(&entry); option && option->name == name) return option;
    }
    return nullptr;
}

const ArgOption* ArgParser::findAbbreviation(QChar abbreviation) const {
    for (const auto& entry : _entries) {
        if (const auto* option = std::get_if<ArgOption>(&entry);
            option && option->abbreviation.size() == 1 && option->abbreviation[0] == abbreviation) {
            return option;
        }
    }
    return nullptr;
}

std::vector<const ArgOption*> ArgParser::options() const {
    std::vector<const ArgOption*> out;
    for (const auto& entry : _entries) {
        if (const auto* option = std::get_if<ArgOption>(&entry)) out.push_back(option);
    }
    return out;
}

void ArgParser::checkAllowed(const ArgOption& option, const QString& value) const {
    // An empty allowed list accepts any value; otherwise the match is exact and case-sensitive.
    if (!option.allowed.isEmpty() && !option.allowed.contains(value)) {
        throw ArgParserException(
            QStringLiteral("%1 is not an allowed value for option %2.").arg(quoted(value), quoted(option.name)));
    }
}

// Example with flag -v and value option -o: "a -vofile -- -x" gives flag v, o = "file" and rest
// ["a", "-x"].
ArgResults ArgParser::parse(const QStringList& arguments) const {
    QHash<QString, QString> given;
    QSet<QString> flags;
    QStringList rest;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Takes the next argument whatever it looks like, so "--out --x" gives the value "--x".
        // Advancing i makes the loop skip it.
        auto takeValue = [&](const ArgOption& option) -> QString {
            if (i + 1 >= arguments.size()) {
                throw ArgParserException(QStringLiteral("Missing argument for %1.").arg(quoted(option.name)));
            }
            return arguments[++i];
        };
        auto store = [&](const ArgOption& option, const QString& value) {
            checkAllowed(option, value);
            // A repeated option keeps its last value, because insert replaces the earlier one.
            given.insert(option.name, value);
        };

        if (argument == QStringLiteral("--")) {
            rest += arguments.mid(i + 1);
            break;
        }
        if (argument.startsWith(QStringLiteral("--"))) {
            const QString body = argument.mid(2);
            // Splits at the first '=', so "--a=b=c" gives name "a" and value "b=c", and "--a="
            // gives an empty value.
            const qsizetype equals = body.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? body : body.left(equals);
            const ArgOption* option = findOption(name);
            if (option == nullptr) {
                throw ArgParserException(QStringLiteral("Could not find an option named %1.").arg(quoted(name)));
            }
            if (option->isFlag) {
                if (equals >= 0) {
                    throw ArgParserException(
                        QStringLiteral("Flag option %1 should not be given a value.").arg(quoted(name)));
                }
                flags.insert(option->name);
            } else {
                store(*option, equals < 0 ? takeValue(*option) : body.mid(equals + 1));
            }
            continue;
        }
        // A lone "-" fails the size test and lands in rest.
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // "-a", "-avalue", or several flags "-ab".
            for (qsizetype c = 1; c < argument.size(); ++c) {
                const ArgOption* option = findAbbreviation(argument[c]);
                if (option == nullptr) {
                    throw ArgParserException(
                        QStringLiteral("Could not find an option or flag %1.").arg(quoted(QStringLiteral("-") + argument[c])));
                }
                if (option->isFlag) {
                    flags.insert(option->name);
                    continue;
                }
                // A value option ends the cluster: the rest of the argument is its value, or, when
                // it is the last letter, the next argument is.
                store(*option, c + 1 < argument.size() ? argument.mid(c + 1) : takeValue(*option));
                break;
            }
            continue;
        }
        rest << argument;
    }

    // Every option's default is added, given or not.
    QHash<QString, QString> defaults;
    for (const ArgOption* option : options()) {
        if (option->defaultsTo) defaults.insert(option->name, *option->defaultsTo);
    }
    return ArgResults(std::move(given), std::move(flags), std::move(defaults), std::move(rest));
}

QString ArgParser::usage() const {
    int column = 0;
    // Example: if the longest left column is "-t, --install-type" (18 characters), help starts at
    // column 22 and allowed lists wrap at 58.
    for (const ArgOption* option : options()) column = std::max(column, static_cast<int>(leftColumn(*option).size()));
    column += 4;
    const QString indent(column, QLatin1Char(' '));

    QStringList lines;
    bool afterSeparator = false;
    for (const auto& entry : _entries) {
        if (const auto* separator = std::get_if<Separator>(&entry)) {
            if (!lines.isEmpty()) lines << QString();
            lines << separator->text;
            // A separator ending in a line end already yields an empty line when joined, so no
            // second blank line is added before the next option.
            afterSeparator = !separator->text.endsWith(QLatin1Char('\n'));
            continue;
        }
        if (afterSeparator) lines << QString();
        afterSeparator = false;
        const auto& option = std::get<ArgOption>(entry);
        // split always gives at least one element and the trimming keeps one, so help.first()
        // below exists even for empty help.
        QStringList help = option.help.split(QLatin1Char('\n'));
        while (help.size() > 1 && help.last().isEmpty()) help.removeLast();
        if (!option.allowed.isEmpty()) help += allowedLines(option.allowed, wrapColumn - column);
        if (option.defaultsTo) help << QStringLiteral("(defaults to %1)").arg(quoted(*option.defaultsTo));
        lines << leftColumn(option).leftJustified(column) + help.first();
        // Continuation lines are indented to the help column; empty ones stay empty, with no
        // trailing spaces.
        for (qsizetype i = 1; i < help.size(); ++i) lines << (help[i].isEmpty() ? QString() : indent + help[i]);
    }
    return lines.join(QLatin1Char('\n'));
}
