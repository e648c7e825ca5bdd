/*
 * Checks md5 against known digests, and that it works on the bytes of the string and writes 32
 * lower-case hexadecimal digits.
 */
#include "app/Extensions/MD5.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

TEST(MD5, GivesTheLowerCaseDigestOfTheUTF8Bytes) {
    struct Case {
        const char* name;
        std::string text;
        const char* digest;
    };
    // Digests from RFC 1321's test suite, and of a non-ASCII text's UTF-8 bytes.
    const Case cases[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"non-ASCII", "\xc3\xa9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
    };
    // The length and the letter case are checked apart from the digest, so a failure tells a wrong
    // format from a wrong sum.
    for (const auto& c : cases) {
        const std::string digest = md5(c.text);
        EXPECT_EQ(digest.size(), 32u) << c.name;
        // The cast matters because isxdigit is undefined for a negative char, which a faulty
        // digest could hold where char is signed.
        for (const char ch : digest) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(ch)) && !std::isupper(ch)) << c.name;
        EXPECT_EQ(digest, c.digest) << c.name;
    }
    // The Latin-1 byte of the same letter is another text.
    EXPECT_NE(md5("\xc3\xa9"), md5("\xe9"));
}
