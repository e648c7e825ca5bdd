#include "FilmStripWriter.hpp"

#include <iostream>

// Usage: film_strips <resource folder>... ; writes every strip into each folder.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: film_strips <resource folder>...\n";
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        if (!filmstrips::writeAll(argv[i]) || !filmstrips::writeAboutArt(argv[i]) ||
            !filmstrips::writeRootScreenArt(argv[i]) || !filmstrips::writePresetArt(argv[i]))
            return 1;
    return 0;
}
