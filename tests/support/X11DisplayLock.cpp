/*
 * Serialises test processes that use one X display through an exclusive file lock.
 */
#include "support/X11DisplayLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testkit {

X11DisplayLock::X11DisplayLock() {
    std::string name = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Separators become underscores so the display stays within one file name: ":99.0" gives
    // "_99_0".
    for (char& ch : name)
        if (ch == ':' || ch == '/' || ch == '.') ch = '_';
    fd_ = ::open(("/tmp/velora-x11-tests" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
}

X11DisplayLock::~X11DisplayLock() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    ::close(fd_);
}

} // namespace testkit
