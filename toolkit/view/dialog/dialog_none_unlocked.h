#pragma once

#include <QCoroTask>

class QWidget;

// "No unlocked miners": nothing to configure until some miners are unlocked.
// One button "OK". Object name "dialogNoneUnlocked". Completes once closed.
QCoro::Task<void> dialogNoneUnlocked(QWidget* parent);
