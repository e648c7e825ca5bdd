#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testkit {

// A program started for one test (found on the path), its standard output written to a
// file and its standard input read from one; its standard error is dropped, or goes to the
// output file too with `errorsToOutput`. Stopped by its id when the object goes.
// Control thread.
class ProcessPeer {
public:
    explicit ProcessPeer(std::vector<std::string> arguments, const std::string& outputPath = "/dev/null",
                         const std::string& inputPath = "/dev/null", bool errorsToOutput = false);
    ~ProcessPeer();
    ProcessPeer(const ProcessPeer&) = delete;
    ProcessPeer& operator=(const ProcessPeer&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits for a short-lived program to finish.
    void wait();

private:
    pid_t pid_ = -1;
};

// The full name of the JACK port whose own name is `portName` (what follows the client's
// name and the colon), as jack_lsp lists it; "" when there is none. Control thread.
std::string jackPortNamed(const std::string& portName);

} // namespace testkit
