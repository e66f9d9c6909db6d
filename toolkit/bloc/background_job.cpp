#include "toolkit/bloc/background_job.h"

#include <QThread>

#include <algorithm>

QThreadPool& BackgroundJob::pool() {
    // Never destroyed: a job still running at exit must not find it gone.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *pool;
}
