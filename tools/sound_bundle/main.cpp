// Writes the assets bundle's sound content: sound_bundle <bundle folder>.

#include "tools/sound_bundle/BundleWriter.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>

// Exit status is 2 for a wrong argument count, 1 when a std::exception ends the work, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_bundle <bundle folder>\n");
        return 2;
    }
    try {
        // Makes missing parent folders too and accepts an existing one; a failure throws to the
        // handler below.
        std::filesystem::create_directories(argv[1]);
        soundbundle::writeSoundBundle(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sound_bundle: %s\n", e.what());
        return 1;
    }
    return 0;
}
