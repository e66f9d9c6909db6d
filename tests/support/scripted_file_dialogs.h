#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <vector>

#include "toolkit/bloc/file_dialogs.h"

// File dialogs for window tests: each call takes the next scripted answer
// (a path, or nullopt for a cancel; nullopt as well when none is left) and
// records its kind, title and filter.
class ScriptedFileDialogs : public FileDialogs {
public:
    struct Call {
        QString kind;  // "openFile", "saveFile", "pickDirectory"
        QString title;
        QString filter;
    };

    std::deque<std::optional<QString>> answers;
    std::vector<Call> calls;

    void answer(std::optional<QString> path) { answers.push_back(std::move(path)); }

    QCoro::Task<std::optional<QString>> openFile(QString title, QString filter = {}) override {
        co_return next(QStringLiteral("openFile"), title, filter);
    }
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString filter = {}) override {
        co_return next(QStringLiteral("saveFile"), title, filter);
    }
    QCoro::Task<std::optional<QString>> pickDirectory(QString title) override {
        co_return next(QStringLiteral("pickDirectory"), title, QString());
    }

private:
    std::optional<QString> next(const QString& kind, const QString& title, const QString& filter) {
        calls.push_back(Call{kind, title, filter});
        if (answers.empty()) return std::nullopt;
        auto path = answers.front();
        answers.pop_front();
        return path;
    }
};
