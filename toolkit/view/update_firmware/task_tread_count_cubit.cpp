/*
 * Holds the thread count and mirrors it into one function-local static string shared by every
 * instance; create() parses that string for its starting count.
 */
#include "toolkit/view/update_firmware/task_tread_count_cubit.h"

QString& TaskTreadCountCubit::controller() {
    // Initialised on the first call and kept for the rest of the process.
    static QString value = QStringLiteral("3");
    return value;
}

const QString& TaskTreadCountCubit::text() { return controller(); }

void TaskTreadCountCubit::resetForTesting() { controller() = QStringLiteral("3"); }

std::unique_ptr<TaskTreadCountCubit> TaskTreadCountCubit::create() {
    bool read = false;
    // The empty text left by "Infinite", or any non-number, fails to parse and starts the count at
    // 0.
    const int count = controller().toInt(&read);
    return std::unique_ptr<TaskTreadCountCubit>(new TaskTreadCountCubit(read ? count : 0));
}

void TaskTreadCountCubit::set(int count) {
    if (count != 0) {
        const QString written = QString::number(count);
        // set(3) over "3" leaves the string untouched.
        if (controller() != written) controller() = written;
    } else {
        controller().clear();
    }
    publish(count);
}

void TaskTreadCountCubit::setAndSelect() {
    set(1);
    if (_select) _select();
}
