/*
 * The controls example runs as a separate process on a real X server, and xdotool plays the user's
 * mouse. The program's printed lines go to a file, and the test reads that file again and again
 * until the expected text appears. SetUp takes a lock for the display, starts the program, waits
 * for it to be ready and finds its window; TearDown undoes this in the opposite order.
 */
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Joins the output from pieces of at most 255 characters, so long lines come back whole. If the
// command cannot be started the result is empty.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// True only when the command exits with 0. Its output is dropped, so use commandOutput where the
// text is needed.
bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0; }

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The numbers printed after "<name> " on lines of their own, in order.
std::vector<double> reported(const std::string& text, const std::string& name) {
    std::vector<double> values;
    std::istringstream lines(text);
    // The blank after the name is part of the match, and the number starts right behind it: "flat
    // knob 0.5" gives 0.5 for the name "flat knob".
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + " ", 0) == 0) values.push_back(std::atof(line.c_str() + name.size() + 1));
    return values;
}

// The controls example in a window on the X server, its printed lines read back.
class PixtornControlsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // The geometry query shows that a server really answers, as DISPLAY may be set without
        // one. Failing or skipping leaves SetUp here, but TearDown still runs, with an empty
        // folder_ and lock_ at -1.
        if (!display || !*display || !xdotool("getdisplaygeometry")) {
            const char* require = std::getenv("VELORA_REQUIRE_X11");
            if (require && std::string(require) == "1") FAIL() << "no X server, and VELORA_REQUIRE_X11=1";
            GTEST_SKIP() << "no X server answers";
        }
        // One test at a time per display, with the other X11 tests.
        std::string name = display;
        // The display name becomes part of a file name, where a slash would mean a folder. Display
        // :0 gives /tmp/velora-x11-tests_0.lock.
        for (char& ch : name)
            if (ch == ':' || ch == '/' || ch == '.') ch = '_';
        // O_CLOEXEC keeps the descriptor out of the started program. A child that inherited it
        // would share the lock and could hold it after this process has died.
        lock_ = ::open(("/tmp/velora-x11-tests" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ >= 0) flock(lock_, LOCK_EX);

        const char* binary = std::getenv("VELORA_BINARY_DIR");
        // Without the variable the program is found from the test's own path, two levels up:
        // /build/tests/x leads to /build/bin/pixtorn-controls.
        const std::filesystem::path program =
            binary ? std::filesystem::path(binary) / "bin" / "pixtorn-controls"
                   : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "pixtorn-controls";
        // A writable array, because mkdtemp puts the real name in place of the X characters.
        char pattern[] = "/tmp/pixtorn-controls-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder_ = pattern;
        output_ = folder_ / "output.txt";
        peer_ = std::make_unique<testkit::ProcessPeer>(std::vector<std::string>{program.string(), "--seconds", "300"},
                                                       output_.string());
        ASSERT_TRUE(peer_->started());
        ASSERT_TRUE(printed("ready"));
        // With --sync xdotool waits for the window to appear. The line break is cut off below, as
        // it would split the commands built from this id.
        window_ = commandOutput("xdotool search --sync --name 'Pixtorn controls' | head -1");
        while (!window_.empty() && (window_.back() == '\n')) window_.pop_back();
        ASSERT_FALSE(window_.empty());
    }
    void TearDown() override {
        // The program must end before its output folder is removed and before the lock is
        // released, or the next test could find this window.
        peer_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        if (lock_ >= 0) {
            flock(lock_, LOCK_UN);
            ::close(lock_);
        }
    }
    // Searches all output since the start, so a text that was printed earlier satisfies it at
    // once.
    bool printed(const std::string& text) {
        return testkit::waitUntil([&] { return fileText(output_).find(text) != std::string::npos; });
    }
    std::string at(int x, int y) { return "mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y); }
    // Drags upwards from (x, y) in three steps of 10 points.
    bool dragUp(int x, int y) {
        // One xdotool call carries the whole drag. Y grows downwards, so a start at 150 moves to
        // 140, 130 and 120 before the button is released.
        return xdotool(at(x, y) + " mousedown 1 " + at(x, y - 10) + " " + at(x, y - 20) + " " + at(x, y - 30) +
                       " mouseup 1");
    }

    std::string window_;
    std::filesystem::path folder_, output_;
    std::unique_ptr<testkit::ProcessPeer> peer_;
    int lock_ = -1;
};

} // namespace

TEST_F(PixtornControlsX11, ANewUserTurnsTheKnobsUpClicksAToggleAndTapsTheTipAway) {
    ASSERT_TRUE(dragUp(120, 150));
    // The program reports in its own time, so the values are compared only after three reports,
    // one for each move of the drag, are there.
    ASSERT_TRUE(testkit::waitUntil([&] { return reported(fileText(output_), "flat knob").size() >= 3; }));
    const auto flat = reported(fileText(output_), "flat knob");
    EXPECT_GT(flat.back(), flat.front());
    EXPECT_GT(flat.front(), 0.3);

    ASSERT_TRUE(dragUp(310, 140));
    ASSERT_TRUE(testkit::waitUntil([&] { return reported(fileText(output_), "image knob").size() >= 3; }));
    const auto image = reported(fileText(output_), "image knob");
    EXPECT_GT(image.back(), image.front());

    ASSERT_TRUE(xdotool(at(113, 324) + " click 1"));
    EXPECT_TRUE(printed("led 1.0000"));
    // The second click on the same spot must turn the toggle off again.
    ASSERT_TRUE(xdotool(at(113, 324) + " click 1"));
    EXPECT_TRUE(printed("led 0.0000"));

    const std::string text = fileText(output_);
    int x = 0, y = 0;
    // The tip's position is taken from the program's own line. 13 is the length of "tip shown at
    // ", so scanning starts at the first number.
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("tip shown at ") + 13, "%d %d", &x, &y), 2);
    ASSERT_TRUE(xdotool(at(x, y) + " click 1"));
    EXPECT_TRUE(printed("tip tapped"));
    EXPECT_TRUE(printed("tip dismissed"));
}
