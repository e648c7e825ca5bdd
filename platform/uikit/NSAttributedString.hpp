#pragma once

#include "platform/uikit/NSTextAttributes.hpp"

#include <cstddef>
#include <string>
#include <vector>

// A string whose ranges carry their own attributes (font, colour; the first range's
// alignment and line breaking apply to the whole text), measured and drawn through
// pango. Ranges are byte ranges of the UTF-8 text. Plain value; any thread.
class NSAttributedString {
public:
    // Attributes over `length` bytes from `location`; the runs cover the string in order.
    struct Run {
        std::size_t location = 0;
        std::size_t length = 0;
        NSTextAttributes attributes;

        bool operator==(const Run&) const = default;
    };

    NSAttributedString() : NSAttributedString(std::string()) {}
    explicit NSAttributedString(std::string string, NSTextAttributes attributes = {});

    const std::string& string() const noexcept { return string_; }
    std::size_t length() const noexcept { return string_.size(); }
    const std::vector<Run>& runs() const noexcept { return runs_; }
    // The attributes of the byte at `index` (of the last byte past the end; of the one
    // run of an empty string).
    const NSTextAttributes& attributes(std::size_t index) const;

    // Gives the range its attributes, splitting the runs it cuts; a range that reaches
    // past the end or cuts a character in two is refused (logged, false, unchanged).
    bool setAttributes(const NSTextAttributes& attributes, std::size_t location, std::size_t length);
    void append(const NSAttributedString& other);

    // The text with its runs: each run's text followed by its font, size and colour.
    std::string description() const;

    bool operator==(const NSAttributedString&) const = default;

private:
    // Merges neighbouring runs with equal attributes and drops empty ones.
    void normalize();

    std::string string_;
    std::vector<Run> runs_;
};
