/*
 * Turns a sound-database table file into rows of text fields. The function rows checks the file,
 * reads it whole and picks the column separator from the extension; parseRows then applies split
 * twice, first for lines and then for columns. Each refusal is logged before nullopt is returned,
 * so a caller can tell a refused file from an empty one.
 */
#include "app/presets/DBFileReader.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Returns one more field than there are separators: "a,,b" gives "a", "" and "b", and a trailing
// separator gives a last empty field. Empty text gives one empty field.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> fields;
    if (separator.empty()) {
        fields.emplace_back(text);
        return fields;
    }
    std::size_t start = 0;
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        fields.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    fields.emplace_back(text.substr(start));
    return fields;
}

void logError(const std::filesystem::path& path, const std::string& reason) {
    VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
            std::string("Cannot read the sound database ") + path.string() + ": " + reason);
}

}  // namespace

std::optional<std::vector<DBFileReader::Row>> DBFileReader::rows(const std::filesystem::path& fromFileAt) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fromFileAt, ec)) {
        logError(fromFileAt, "there is no such file");
        return std::nullopt;
    }
    std::ifstream in(fromFileAt, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading through stream-buffer iterators leaves the stream of an empty file good, so such a
    // file passes here and yields no rows.
    if (!in.is_open() || in.bad()) {
        logError(fromFileAt, "the file cannot be read");
        return std::nullopt;
    }
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        logError(fromFileAt, "the file is not 7-bit ASCII text");
        return std::nullopt;
    }
    const auto extension = fromFileAt.extension().string();
    std::string_view column;
    if (extension == ".csv") {
        column = ",";
    } else if (extension == ".tsv") {
        column = "\t";
    } else {
        logError(fromFileAt, "the name does not end in \".tsv\" or \".csv\"");
        return std::nullopt;
    }
    return parseRows(text, "\r\n", column);
}

std::vector<DBFileReader::Row> DBFileReader::parseRows(std::string_view text, std::string_view lineSeparator,
                                                       std::string_view columnSeparator) {
    std::vector<Row> rows;
    for (const auto& line : split(text, lineSeparator)) {
        auto columns = split(line, columnSeparator);
        // Also drops the empty line that split yields after a final CR LF.
        if (std::all_of(columns.begin(), columns.end(), [](const std::string& c) { return c.empty(); })) continue;
        rows.push_back(std::move(columns));
    }
    return rows;
}
