#pragma once

#include <QString>

#include <memory>

class KeyValueStore;

// The steps of the entry point shared by both modes (main thread).
class AppStartup {
public:
    // First thing in main: opens /dev/null on a closed standard descriptor, so
    // that no file opened later (the store, its lock) takes its place and
    // receives what is written to standard output or error. In command-line
    // mode also ignores SIGPIPE, so that a reader of standard output that has
    // gone makes writes fail instead of ending the process in the middle of a
    // run.
    static void guardStandardStreams(bool commandLineMode);

    // Raises the open-files soft limit to the hard limit, as network tools
    // do: a scan holds a descriptor per device it talks to. Gives the soft
    // limit in force afterwards. Nothing when it cannot be raised.
    static unsigned long long raiseOpenFilesLimit();

    // The organisation and application names, which fix the per-user
    // directories; the same in both modes, so one lock covers both. Call
    // before the application object exists.
    static void setApplicationNames();

    // The per-user application-support directory of the store.
    static QString storeDirectory();

    // Opens the store and makes it the process-wide one. On failure writes
    // "App start failed due:\n", the error, "\n" and the stack trace to
    // standard error and, in command-line mode, a line to standard output:
    // for a lock held by another process "\r\nCould not start app. Please check
    // if there are no running instances.\r\n", for damaged content or another
    // file failure a line naming the file. Returns nullptr then.
    static std::shared_ptr<KeyValueStore> openStore(bool commandLineMode);

    // Makes "logs" under the per-user cache directory the default log folder.
    // On failure writes "Could not using logs: ", the error, "\n" and the stack
    // trace to standard error and leaves the default unset.
    static void resolveBaseLoggingPath();
};
