/*
 * Pins the exact text that describe gives for scalars, objects with a description() method, absent
 * values and containers. Plain literals are compared throughout, so a change of format shows up as
 * a failed string. The tests share no state and can run in any order.
 */
#include "platform/foundation/TextDescription.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
struct Described {
    std::string description() const { return "<Described>"; }
};
// The value 3 lets the test show that an enumerator is described by its underlying number, not its
// name.
enum class Mode { a = 3 };
} // namespace

TEST(TextDescription, DescribesValuesAsTheirStandardText) {
    using platform::describe;
    EXPECT_EQ(describe(3), "3");
    // std::uint8_t is a character type in C++, so this checks that 200 comes out as digits while a
    // plain char such as 'x' stays text.
    EXPECT_EQ(describe(std::uint8_t{200}), "200");
    EXPECT_EQ(describe(std::int64_t{-5}), "-5");
    EXPECT_EQ(describe(true), "true");
    EXPECT_EQ(describe('x'), "x");
    EXPECT_EQ(describe("done"), "done");
    EXPECT_EQ(describe(std::string("text")), "text");
    EXPECT_EQ(describe(440.0), "440.0");
    EXPECT_EQ(describe(0.1f), "0.1");
    EXPECT_EQ(describe(Described{}), "<Described>");
    EXPECT_EQ(describe(Mode::a), "3");
}

TEST(TextDescription, AbsentValuesReadNilAndPresentOnesTheirValue) {
    using platform::describe;
    const char* nullText = nullptr;
    std::shared_ptr<Described> none;
    EXPECT_EQ(describe(nullptr), "nil");
    EXPECT_EQ(describe(std::nullopt), "nil");
    EXPECT_EQ(describe(std::optional<int>{}), "nil");
    EXPECT_EQ(describe(nullText), "nil");
    EXPECT_EQ(describe(none), "nil");
    EXPECT_EQ(describe(std::optional<int>{4}), "4");
    EXPECT_EQ(describe(std::make_shared<Described>()), "<Described>");
}

TEST(TextDescription, CollectionsListTheirElementsWithTextQuoted) {
    using platform::describe;
    EXPECT_EQ(describe(std::vector<int>{1, 2, 3}), "[1, 2, 3]");
    EXPECT_EQ(describe(std::vector<std::string>{"a", "b"}), "[\"a\", \"b\"]");
    EXPECT_EQ(describe(std::vector<int>{}), "[]");
    EXPECT_EQ(describe(std::map<std::string, double>{{"gain", 0.5}}), "[\"gain\": 0.5]");
    // An empty map reads "[:]", which tells it apart from an empty vector's "[]".
    EXPECT_EQ(describe(std::map<int, int>{}), "[:]");
}
