/*
 * Checks the strict URL splitter against a table of accepted and refused texts, then its length
 * bound, its query lookup and the escaping of URLs for printing. A refused text yields no value at
 * all, never a partly filled result. The tests use only local data.
 */
#include "platform/foundation/URLComponents.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SplitCase {
    const char* name;
    std::string text;
    // When false, the remaining fields are not compared.
    bool splits;
    std::string scheme;
    std::optional<std::string> host;
    std::string path;
    // No value means the URL had no question mark; an empty list means it had one with nothing
    // after it. An item's own value is likewise absent for a bare name such as "flag".
    std::optional<std::vector<URLQueryItem>> query;
};

TEST(URLComponents, SplitsWellFormedURLsAndRefusesEverythingElse) {
    using Items = std::vector<URLQueryItem>;
    // The NUL case passes an explicit length of 23, since a string built from the bare literal
    // would stop at the zero byte after "item" and test a valid URL instead.
    const SplitCase cases[] = {
        {"plain host", "zidurovodo://aboutme", true, "zidurovodo", "aboutme", "", std::nullopt},
        {"query items decoded", "zidurovodo://item?id=-42&x=a%20b&flag", true, "zidurovodo", "item", "",
         Items{{"id", "-42"}, {"x", "a b"}, {"flag", std::nullopt}}},
        {"plus stays a plus", "zidurovodo://item?id=+7", true, "zidurovodo", "item", "", Items{{"id", "+7"}}},
        {"empty query", "zidurovodo://item?", true, "zidurovodo", "item", "", Items{}},
        {"no authority", "zidurovodo:aboutme", true, "zidurovodo", std::nullopt, "aboutme", std::nullopt},
        {"empty authority", "zidurovodo://", true, "zidurovodo", std::nullopt, "", std::nullopt},
        {"scheme case kept", "ZIDUROVODO://aboutme", true, "ZIDUROVODO", "aboutme", "", std::nullopt},
        {"https page", "https://example.org:8443/apps/", true, "https", "example.org", "/apps/", std::nullopt},
        {"blank", "zidurovodo://item?id=1 2", false, "", {}, "", {}},
        {"line end", "zidurovodo://item?id=1\n", false, "", {}, "", {}},
        {"escape character", "zidurovodo://about\x1b[2Jme", false, "", {}, "", {}},
        {"NUL byte", std::string("zidurovodo://item\0?id=1", 23), false, "", {}, "", {}},
        {"escaped NUL", "zidurovodo://item?id=1%00", false, "", {}, "", {}},
        {"broken escape", "zidurovodo://item?id=%4", false, "", {}, "", {}},
        {"escape not hexadecimal", "zidurovodo://item?id=%zz", false, "", {}, "", {}},
        {"beyond ASCII", "zidurovodo://\xc3\xa9", false, "", {}, "", {}},
        {"shell characters", "zidurovodo://item?id=`id`|sh", false, "", {}, "", {}},
        {"no scheme", "//aboutme", false, "", {}, "", {}},
        {"scheme starting with a digit", "1zidurovodo://aboutme", false, "", {}, "", {}},
        {"port not a number", "https://example.org:80x/", false, "", {}, "", {}},
        {"two fragments", "https://example.org/#a#b", false, "", {}, "", {}},
        {"empty", "", false, "", {}, "", {}},
        {"just past the bound", "zidurovodo://item?id=" + std::string(URLComponents::kMaximumLength, '1'), false, "", {},
         "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = URLComponents::fromString(c.text);
        // A mismatch ends the whole test, so the cases after it are not run.
        ASSERT_EQ(url.has_value(), c.splits);
        if (!url) continue;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->queryItems, c.query);
    }
}

TEST(URLComponents, AcceptsAURLOfExactlyTheBound) {
    std::string text = "zidurovodo://item?id=";
    // The prefix is 21 characters long, so filling up to the bound leaves an id value of
    // kMaximumLength - 21 digits.
    text += std::string(URLComponents::kMaximumLength - text.size(), '9');
    const auto url = URLComponents::fromString(text);
    ASSERT_TRUE(url);
    ASSERT_NE(url->firstQueryItem("id"), nullptr);
    EXPECT_EQ(url->firstQueryItem("id")->value->size(), URLComponents::kMaximumLength - 21);
}

TEST(URLComponents, TheFirstQueryItemOfANameCounts) {
    const auto url = URLComponents::fromString("zidurovodo://item?x=1&id=5&id=6");
    ASSERT_TRUE(url);
    ASSERT_NE(url->firstQueryItem("id"), nullptr);
    EXPECT_EQ(url->firstQueryItem("id")->value, "5");
    // Names are matched with regard to case.
    EXPECT_EQ(url->firstQueryItem("ID"), nullptr);
}

TEST(URLComponents, PrintableTextEscapesControlCharactersAndIsBounded) {
    EXPECT_EQ(printableURLText("zidurovodo://aboutme"), "zidurovodo://aboutme");
    // The length of 12 keeps the embedded NUL and what follows it. A backslash is itself doubled,
    // so an escape in the output can't be confused with one that was in the input.
    EXPECT_EQ(printableURLText(std::string("a\nb\x1b[0m\\\0c\x7f\xc3", 12)), "a\\x0Ab\\x1B[0m\\\\\\x00c\\x7F\\xC3");
    // The limit counts the characters kept, and the dots come on top: a limit of 3 gives six
    // characters here.
    EXPECT_EQ(printableURLText("abcdef", 3), "abc...");
}

} // namespace
