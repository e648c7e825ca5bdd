#pragma once

// Ctrl-C (SIGINT) and SIGTERM for the program's main loop. The handler only sets a flag and
// writes one byte to a pipe; a small thread watching the pipe wakes the main run loop, which
// then sees the flag. A second signal ends the process at once (exit status 128 + signal).
namespace TerminationSignals {

// Installs the handlers and starts the watching thread; later calls do nothing. Main thread.
void install();

// True once a signal arrived. Any thread, the handler included.
bool requested() noexcept;

} // namespace TerminationSignals
