#pragma once

#include <exception>

#include "toolkit_services/exceptions/app_exception.h"

// Base of the device API failures; only its subclasses are raised.
class ApiException : public AppException {
public:
    // What the device did with the failed request.
    enum class Answer {
        // Nothing came back: a refused or closed connection, a time-out.
        none,
        // A 401 or 403: the device refused the credentials.
        refusal,
        // Any other status, or a reply that could not be read.
        other,
    };

    ~ApiException() override = 0;

    Answer answer() const { return _answer; }

    // The answer of any failure of a device request: an ApiException's own;
    // anything else (the worker pool's time-out, a killed worker) is none.
    static Answer answerOf(const std::exception_ptr& error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const ApiException& e) {
            return e.answer();
        } catch (...) {
        }
        return Answer::none;
    }

    // The answer a reply of this status gives.
    static Answer answerOfStatus(int statusCode) {
        return (statusCode == 401 || statusCode == 403) ? Answer::refusal : Answer::other;
    }

    // The most of a reply body that a message quotes: real error bodies are
    // short, a hostile one may be megabytes.
    static constexpr qsizetype bodyExcerptLength = 1024;
    // The body, cut after bodyExcerptLength characters with "..." added.
    static QString bodyExcerpt(const QString& body) {
        if (body.size() <= bodyExcerptLength) return body;
        qsizetype cut = bodyExcerptLength;
        if (body[cut].isLowSurrogate()) --cut;
        return body.left(cut) + QStringLiteral("...");
    }

protected:
    explicit ApiException(QString message, std::exception_ptr innerError = nullptr,
                          bool suppressLogging = false, Answer answer = Answer::other)
        : AppException(std::move(message), std::move(innerError), suppressLogging), _answer(answer) {}
    ApiException(const ApiException&) = default;
    ApiException(ApiException&&) noexcept = default;

private:
    Answer _answer;
};

inline ApiException::~ApiException() = default;
