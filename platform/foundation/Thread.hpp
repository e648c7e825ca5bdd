#pragma once

// Which thread the caller runs on. The main thread is the thread that runs the
// program's `main` (the thread that initialises the process's static objects).
class Thread {
public:
    // True on the main thread. Any thread.
    static bool isMainThread() noexcept;
};
