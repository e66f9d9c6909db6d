#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <vector>

#include "toolkit/bloc/file_dialogs.h"

// File dialogs that answer at once from a queue (an empty queue answers
// "cancelled") and record what they were asked.
class ScriptedFileDialogs : public FileDialogs {
public:
    struct Request {
        QString kind;  // "open", "save" or "directory"
        QString title;
        QString filter;
    };

    std::deque<std::optional<QString>> answers;
    std::vector<Request> requests;

    QCoro::Task<std::optional<QString>> openFile(QString title, QString filter = {}) override {
        co_return answer(QStringLiteral("open"), title, filter);
    }
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString filter = {}) override {
        co_return answer(QStringLiteral("save"), title, filter);
    }
    QCoro::Task<std::optional<QString>> pickDirectory(QString title) override {
        co_return answer(QStringLiteral("directory"), title, QString());
    }

private:
    std::optional<QString> answer(const QString& kind, const QString& title, const QString& filter) {
        requests.push_back({kind, title, filter});
        if (answers.empty()) return std::nullopt;
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};
