#pragma once

#include <QString>

#include <optional>

#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit_services/util/stream_subject.h"

// One timeout field of the network-timeouts editor: a validated text field
// (seconds, shown with a digit after the point), whether the range holds this
// timeout itself (the field's box) and the value it was loaded with. Main
// thread only.
class TimeoutInputController : public AppInputController {
public:
    // `seconds`: the value shown; `held`: the loaded settings held it (the box
    // starts ticked and it becomes the initial value).
    TimeoutInputController(double seconds, bool held);

    StreamSubject<bool> enabledStream;
    // The loaded value when the loaded settings held one; typing never changes it.
    const std::optional<double> initialValue;

    // The error of a field text: "Invalid timeout value. Must be valid float
    // value" when it is not a decimal number, the seconds cap's message above
    // 1000000; nullopt when valid. The field's validator.
    static std::optional<QString> validateText(const QString& text);

    // The seconds this field contributes: nullopt while unticked; the initial
    // value while the field shows an error or holds a value above the cap;
    // else the text's number (nullopt when it does not parse).
    std::optional<double> getValue() const;

    // Closes the text, error and box subjects.
    void dispose();
};
