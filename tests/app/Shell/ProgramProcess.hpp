#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The standalone program run as a process of its own for one test: extra environment
// variables, its standard output and standard error each in a file, signals sent to its
// process group (its own, so a script that starts the program hands them on), and its end
// awaited with a bound. Ended by its group's id when the object goes. Control thread.
class ProgramProcess {
public:
    ProgramProcess(const std::string& program, std::vector<std::string> arguments,
                   const std::map<std::string, std::string>& environment, const std::string& folder);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const;
    // The exit status once the process ended by itself within `seconds` (-1: killed by a signal);
    // none when it still runs.
    std::optional<int> waitForExit(double seconds);

    std::string output() const; // standard output so far
    std::string errors() const; // standard error so far
    std::vector<std::string> outputLines() const;
    // What each of the program's threads is doing now, read by gdb (for a failure message;
    // a note saying why when gdb is missing or cannot attach).
    std::string threadStacks() const;

    // The program in the build tree: $VELORA_BINARY_DIR/bin/Primara_Pixtorn.
    static std::string builtProgram();

private:
    pid_t pid_ = -1;
    std::string outputFile_;
    std::string errorFile_;
};
