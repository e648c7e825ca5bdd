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

bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0; }

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The example program in a window on the X server, its printed lines read back.
class VeloraKitX11 : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !xdotool("getdisplaygeometry")) {
            const char* require = std::getenv("VELORA_REQUIRE_X11");
            if (require && std::string(require) == "1") FAIL() << "no X server, and VELORA_REQUIRE_X11=1";
            GTEST_SKIP() << "no X server answers";
        }
        // One test at a time per display, with the view layer's X11 tests.
        std::string name = display;
        for (char& ch : name)
            if (ch == ':' || ch == '/' || ch == '.') ch = '_';
        lock_ = ::open(("/tmp/velora-x11-tests" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ >= 0) flock(lock_, LOCK_EX);

        const char* binary = std::getenv("VELORA_BINARY_DIR");
        const std::filesystem::path program =
            binary ? std::filesystem::path(binary) / "bin" / "velora-kit"
                   : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "velora-kit";
        char pattern[] = "/tmp/velora-kit-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder_ = pattern;
        output_ = folder_ / "output.txt";
        peer_ = std::make_unique<testkit::ProcessPeer>(std::vector<std::string>{program.string(), "--seconds", "300"},
                                                       output_.string());
        ASSERT_TRUE(peer_->started());
        ASSERT_TRUE(printed("ready"));
        window_ = commandOutput("xdotool search --sync --name 'Velora kit' | head -1");
        while (!window_.empty() && (window_.back() == '\n')) window_.pop_back();
        ASSERT_FALSE(window_.empty());
    }
    void TearDown() override {
        peer_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        if (lock_ >= 0) {
            flock(lock_, LOCK_UN);
            ::close(lock_);
        }
    }
    bool printed(const std::string& text) {
        return testkit::waitUntil([&] { return fileText(output_).find(text) != std::string::npos; });
    }
    bool pointer(const std::string& steps) { return xdotool(steps); }
    std::string at(int x, int y) { return "mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y); }

    std::string window_;
    std::filesystem::path folder_, output_;
    std::unique_ptr<testkit::ProcessPeer> peer_;
    int lock_ = -1;
};

} // namespace

TEST_F(VeloraKitX11, ANewUserPlaysTheKeysTurnsTheKnobDragsTheEnvelopeAndOpensThePairingPopOver) {
    ASSERT_TRUE(pointer(at(40, 720) + " click 1"));
    EXPECT_TRUE(printed("note on 72"));
    EXPECT_TRUE(printed("note off 72"));

    ASSERT_TRUE(pointer(at(140, 165) + " mousedown 1 " + at(170, 140) + " " + at(200, 120) + " mouseup 1"));
    EXPECT_TRUE(printed("knob "));

    ASSERT_TRUE(pointer(at(130, 395) + " mousedown 1 " + at(150, 380) + " " + at(170, 370) + " mouseup 1"));
    EXPECT_TRUE(printed("envelope "));

    ASSERT_TRUE(pointer(at(700, 625) + " click 1"));
    ASSERT_TRUE(printed("pairing shown, Done at "));
    const std::string text = fileText(output_);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("Done at ") + 8, "%d %d", &x, &y), 2);
    ASSERT_TRUE(pointer(at(x, y) + " click 1"));
    EXPECT_TRUE(printed("pairing closed"));
}
