#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One name-value pair of a URL's query, both percent-decoded; the value is none when the
// item has no "=".
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const URLQueryItem&) const = default;
};

// A URL split into its parts by a strict reading of the generic syntax
// (scheme ":" ["//" authority] path ["?" query] ["#" fragment]). URLs come from outside the
// program, so the text is bounded and checked before anything is split: it must hold only
// the characters a URL may carry (no blank, no control character, no NUL, nothing beyond
// ASCII), every "%" must start a two-digit hexadecimal escape, and no escape may decode to
// NUL. Pure; any thread.
struct URLComponents {
    static constexpr std::size_t kMaximumLength = 2048;

    std::string scheme;                  // as written (no case folding)
    std::optional<std::string> user;     // percent-decoded
    std::optional<std::string> host;     // percent-decoded; none without an authority or when it is empty
    std::optional<int> port;
    std::string path;                    // percent-decoded
    std::optional<std::vector<URLQueryItem>> queryItems; // none without "?"
    std::optional<std::string> fragment; // percent-decoded

    // The parts of `text`, or none when it is no URL by the rules above (no scheme included).
    static std::optional<URLComponents> fromString(std::string_view text);

    // The first query item of that name, or none.
    const URLQueryItem* firstQueryItem(std::string_view name) const;
};

// `text` fit for one line of a terminal: bytes below 0x20, 0x7F and above it written as
// "\xNN", a backslash as "\\"; past `maximumLength` bytes it is cut and "..." follows. Pure.
std::string printableURLText(std::string_view text, std::size_t maximumLength = URLComponents::kMaximumLength);
