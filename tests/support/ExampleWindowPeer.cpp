/*
 * Starts an example program with its output sent to a file in a fresh temporary folder, waits for
 * it to print "ready", then looks up its window with xdotool. The constructor stops at the first
 * step that fails and leaves window_ empty, which is how ready() reports failure. Later calls read
 * the output file again or build xdotool arguments around the window id.
 */
#include "support/ExampleWindowPeer.hpp"

#include "support/Waiting.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace testkit {

namespace {

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

bool runXdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::string exampleDisplayUnavailable() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no DISPLAY";
    if (!runXdotool("getdisplaygeometry")) return "no X server answers";
    return "";
}

ExampleWindowPeer::ExampleWindowPeer(const std::string& program, const std::string& windowTitle) {
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    // Without the variable the build folder is taken to be two levels above the test binary:
    // /build/tests/t leads to /build/bin/<program>.
    const std::filesystem::path path =
        binary ? std::filesystem::path(binary) / "bin" / program
               : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / program;
    std::string pattern = "/tmp/" + program + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return;
    folder_ = buffer.data();
    output_ = folder_ / "output.txt";
    peer_ = std::make_unique<ProcessPeer>(std::vector<std::string>{path.string(), "--seconds", "300"}, output_.string());
    if (!peer_->started() || !printed("ready")) return;
    // `--sync` makes xdotool wait for a matching window, and `head` keeps the first id if several
    // match.
    window_ = commandOutput("xdotool search --sync --name '" + windowTitle + "' | head -1");
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
}

ExampleWindowPeer::~ExampleWindowPeer() {
    // Let go of the program first, so that its output file is not removed while the peer still
    // holds it.
    peer_.reset();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string ExampleWindowPeer::text() const {
    std::ifstream in(output_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ExampleWindowPeer::printed(const std::string& line) const {
    // Matches anywhere in the text, also inside a longer line.
    return waitUntil([&] { return text().find(line) != std::string::npos; });
}

std::string ExampleWindowPeer::at(int x, int y) const {
    return "mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y);
}

} // namespace testkit
