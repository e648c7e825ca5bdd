#pragma once

// Which thread the caller runs on. The main thread is the thread that runs the
// program's `main` (the thread that initialises the process's static objects), or the
// thread that adopted the role: a plug-in, whose host keeps its own main thread, runs
// the framework's main loop on a control thread of its own.
class Thread {
public:
    // True on the main thread. Any thread.
    static bool isMainThread() noexcept;

    // Makes the calling thread the main thread, and the main run loop its loop. Called
    // once by a plug-in's control thread before it runs any framework work.
    static void adoptMainThread() noexcept;
};
