#pragma once

// Holds the X display named by DISPLAY for one test: an exclusive lock named after it, so
// that tests in other processes do not put windows over this test's, move the shared pointer
// or take the focus meanwhile. Every test that shows windows on a shared display holds it.
namespace testkit {

class X11DisplayLock {
public:
    X11DisplayLock();
    ~X11DisplayLock();
    X11DisplayLock(const X11DisplayLock&) = delete;
    X11DisplayLock& operator=(const X11DisplayLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace testkit
