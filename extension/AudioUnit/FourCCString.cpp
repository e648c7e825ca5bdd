/*
 * Splits the code into four bytes and converts them to UTF-8 with iconv, closing the converter
 * before the result is judged.
 */
#include "extension/AudioUnit/FourCCString.hpp"

#include <iconv.h>

std::string fourCCString(std::uint32_t code) {
    // For example, 0x61756D75 gives the bytes of "aumu".
    char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                     static_cast<char>(code)};
    const iconv_t converter = iconv_open("UTF-8", "MACINTOSH");
    if (converter == reinterpret_cast<iconv_t>(-1)) return "fail";
    // Four characters of at most four UTF-8 bytes each fit easily.
    char out[32];
    char* in = bytes;
    std::size_t inLeft = sizeof bytes;
    char* to = out;
    std::size_t outLeft = sizeof out;
    const std::size_t converted = iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0) return "fail";
    return std::string(out, to);
}
