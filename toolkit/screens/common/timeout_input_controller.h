#pragma once

#include <QString>

#include <optional>

#include "toolkit_services/util/stream_subject.h"

// One timeout field of the network-timeouts editor: its text (seconds, shown
// with a digit after the point), whether the range holds this timeout itself
// (the field's box), the error shown under it and the value it was loaded
// with. Main thread only.
class TimeoutInputController {
public:
    // `seconds`: the value shown; `held`: the loaded settings held it (the box
    // starts ticked and it becomes the initial value).
    TimeoutInputController(double seconds, bool held);
    TimeoutInputController(const TimeoutInputController&) = delete;
    TimeoutInputController& operator=(const TimeoutInputController&) = delete;

    StreamSubject<QString> textController;
    StreamSubject<bool> enabledStream;
    StreamSubject<std::optional<QString>> errorStream;
    // The loaded value when the loaded settings held one; typing never changes it.
    const std::optional<double> initialValue;

    // The error of a field text: "Invalid timeout value. Must be valid float
    // value" when it is not a decimal number, the seconds cap's message above
    // 1000000; nullopt when valid.
    static std::optional<QString> validateText(const QString& text);
    // Publishes the error of the current text (none clears it).
    void validate();

    // The seconds this field contributes: nullopt while unticked; the initial
    // value while the field shows an error or holds a value above the cap;
    // else the text's number (nullopt when it does not parse).
    std::optional<double> getValue() const;

    void dispose();
};
