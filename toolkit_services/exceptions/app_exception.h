#pragma once

#include <QString>

#include <exception>
#include <string>

// The usual failure type. Building one writes its message to the logger
// "exceptions" (error level, or trace with suppressLogging) when a logging
// service exists and the current thread is the application's main thread.
// Copies (throw, catch, exception_ptr) do not log again.
class AppException : public std::exception {
public:
    explicit AppException(QString message, std::exception_ptr innerError = nullptr,
                          bool suppressLogging = false);
    AppException(const AppException&) = default;
    AppException(AppException&&) noexcept = default;
    AppException& operator=(const AppException&) = default;
    AppException& operator=(AppException&&) noexcept = default;
    ~AppException() override = default;

    const QString& message() const { return _message; }
    std::exception_ptr innerError() const { return _innerError; }

    // The text form: the message alone.
    virtual QString toString() const;

    // The message in UTF-8.
    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _message;
    std::exception_ptr _innerError;
    std::string _what;
};
