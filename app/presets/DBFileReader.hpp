#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Splits a table file of the sound database into rows and columns: lines end in CR LF,
// columns are separated by a TAB in a ".tsv" file and by a comma in a ".csv" file, with no
// quoting and no trimming. Keeps no state; any thread except the render thread.
class DBFileReader {
public:
    using Row = std::vector<std::string>;

    // The rows of the file at `fromFileAt`; none (with a logged error) when the file cannot
    // be read, holds a byte outside 7-bit ASCII, or its extension is neither "csv" nor "tsv"
    // (case-sensitive).
    static std::optional<std::vector<Row>> rows(const std::filesystem::path& fromFileAt);

    // `text` split at every `lineSeparator` into lines and each line at every
    // `columnSeparator` into columns, empty columns kept; lines whose columns are all empty
    // are dropped. An empty separator splits nothing.
    static std::vector<Row> parseRows(std::string_view text, std::string_view lineSeparator,
                                      std::string_view columnSeparator);
};
