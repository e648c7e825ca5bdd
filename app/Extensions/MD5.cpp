/*
 * Hashes the bytes in one pass, then spells the digest in hex.
 */
#include "app/Extensions/MD5.hpp"

#include <cstdint>
#include <cstdio>
#include <md5.h>

std::string md5(std::string_view text) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    std::string hex;
    hex.reserve(2 * MD5_DIGEST_LENGTH);
    for (const std::uint8_t byte : digest) {
        // Room for two digits and the terminating null; the padding keeps byte 10 as "0a".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}
