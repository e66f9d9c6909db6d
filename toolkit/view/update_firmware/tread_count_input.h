#pragma once

#include <QWidget>

#include "toolkit_services/util/stream_subscription.h"

class QLineEdit;
class QRadioButton;
class TaskTreadCountCubit;

// The thread count of the update page: "Infinite" (count 0) or a count
// typed into the field "Thread amount" (digits only, at most 5). The field
// is read-only while the count is 0; a click on it then chooses a count of
// 1, selected. Emptying the field gives 1, selected; leading zeros vanish;
// 0 chooses "Infinite". Object names: "threadsHeading", "threadsInfinite",
// "threadsLimited", "threadsAmount".
class TreadCountInput : public QWidget {
    Q_OBJECT
public:
    // The holder must outlive the input.
    explicit TreadCountInput(TaskTreadCountCubit& count, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEdited(const QString& text);
    void showCount(int count);

    TaskTreadCountCubit& _count;
    QRadioButton* _infinite;
    QRadioButton* _limited;
    QLineEdit* _field;
    StreamSubscription _subscription;
};
