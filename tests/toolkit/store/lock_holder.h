/*
 * Holds an exclusive flock on the lock file from a forked child process, so a test meets the lock
 * as another process's. Two pipes order the steps: the child reports through ready whether it got
 * the lock, then blocks reading release. stop closes the parent's end of release, which ends that
 * read, and then waits for the child to exit.
 */
#pragma once

#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store_file {

// Another process holds the lock while it runs.
class LockHolder {
public:
    explicit LockHolder(const QString& lockPath) {
        int ready[2];
        int release[2];
        // If a pipe cannot be made, no child starts and locked() stays false.
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
        const QByteArray path = lockPath.toLocal8Bit();
        _pid = ::fork();
        if (_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
            const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        _release = release[1];
        char ok = '0';
        (void)!::read(ready[0], &ok, 1);
        ::close(ready[0]);
        // If the child exits without writing, the read gets nothing and ok stays '0'.
        _locked = ok == '1';
    }
    ~LockHolder() { stop(); }
    bool locked() const { return _locked; }
    void stop() {
        if (_pid <= 0) return;
        ::close(_release);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    int _release = -1;
    bool _locked = false;
};

}  // namespace store_file
