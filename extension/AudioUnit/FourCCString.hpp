#pragma once

#include <cstdint>
#include <string>

// A four-character code's text: its four bytes, most significant first, decoded as Mac OS
// Roman; "fail" when they do not decode. Control thread.
std::string fourCCString(std::uint32_t code);
