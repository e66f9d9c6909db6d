#include "toolkit/bloc/background_job.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

QThreadPool& BackgroundJob::pool() {
    // Never destroyed: stopAll() ends its threads before the program ends.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *pool;
}

bool BackgroundJob::onBackgroundThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() != app->thread();
}

std::atomic<bool>& BackgroundJob::stopping() {
    static std::atomic<bool> flag{false};
    return flag;
}

void BackgroundJob::stopAll() {
    stopping().store(true);
    // Waits for the jobs and for their threads to exit (with their font caches).
    pool().waitForDone();
}
