/*
 * Checks the Error value, made of a domain, a code and a userInfo map, together with the
 * NSException type. The tests follow how readable text is drawn from the map or the exception's
 * reason, and what takes its place when it is absent. They also cover comparison, use as the
 * failure of std::expected, and catching through the standard base class.
 */
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NSException.hpp"

#include <gtest/gtest.h>

#include <expected>

TEST(Error, ReadsDescriptionReasonAndUnderlyingErrorFromItsUserInfo) {
    auto underlying = std::make_shared<const Error>(Error::withStatus(-50, "bad parameter"));
    Error error("org.example", 7,
                {{NSLocalizedDescriptionKey, std::string("Could not open")},
                 {NSLocalizedFailureReasonErrorKey, std::string("The file is missing")},
                 {NSUnderlyingErrorKey, underlying}});
    EXPECT_EQ(error.localizedDescription(), "Could not open");
    EXPECT_EQ(error.localizedFailureReason(), "The file is missing");
    // Compares shared pointers, so the very same object must come back, not an equal copy.
    ASSERT_EQ(error.underlyingError(), underlying);
    EXPECT_EQ(error.underlyingError()->domain, NSOSStatusErrorDomain);
    EXPECT_EQ(error.underlyingError()->code, -50);
}

TEST(Error, WithoutDescriptionFallsBackToASentenceNamingDomainAndCode) {
    Error error("org.example", 3);
    EXPECT_EQ(error.localizedDescription(), "The operation couldn't be completed. (org.example error 3.)");
    EXPECT_EQ(error.localizedFailureReason(), std::nullopt);
    EXPECT_EQ(error.underlyingError(), nullptr);
}

TEST(Error, UserInfoValuesOfAnotherTypeAreNotTakenAsText) {
    // An integer under the description key is not turned into "5"; it counts as no text, and the
    // general sentence with domain and code is used.
    Error error("d", 1, {{NSLocalizedDescriptionKey, std::int64_t{5}}});
    EXPECT_EQ(error.stringValue(NSLocalizedDescriptionKey), nullptr);
    EXPECT_EQ(error.localizedDescription(), "The operation couldn't be completed. (d error 1.)");
}

TEST(Error, StatusCodeErrorsUseTheStatusDomain) {
    Error error = Error::withStatus(-10868);
    // Pins the text of the constant itself, which the next check, comparing with the constant,
    // would not notice changing.
    EXPECT_EQ(std::string(NSOSStatusErrorDomain), "NSOSStatusErrorDomain");
    EXPECT_EQ(error.domain, NSOSStatusErrorDomain);
    EXPECT_EQ(error.code, -10868);
    EXPECT_TRUE(error.userInfo.empty());
}

TEST(Error, FullDescriptionShowsDomainCodeDescriptionAndUserInfo) {
    auto exception = std::make_shared<const NSException>(NSGenericException, "went wrong");
    Error error = Error::withDescription("org.example", 0, "went wrong", "because");
    // Added after the two texts and expected last in the output. The exception is shown there by
    // its own description, which is its reason.
    error.userInfo["exception"] = exception;
    EXPECT_EQ(error.description(),
              "Error Domain=org.example Code=0 \"went wrong\" UserInfo={NSLocalizedDescription=went wrong, "
              "NSLocalizedFailureReason=because, exception=went wrong}");
    EXPECT_EQ(error.exceptionValue("exception"), exception);
    // With an empty map the UserInfo part is left out altogether rather than printed as empty
    // braces.
    EXPECT_EQ(Error("x", 1).description(),
              "Error Domain=x Code=1 \"The operation couldn't be completed. (x error 1.)\"");
}

TEST(Error, ComparesByDomainCodeAndUserInfo) {
    // Equal although built separately. The lines after it change one part at a time, first the
    // code, then the domain, then the text, so each part has to count.
    EXPECT_EQ(Error::withDescription("a", 1, "t"), Error::withDescription("a", 1, "t"));
    EXPECT_NE(Error::withDescription("a", 1, "t"), Error::withDescription("a", 2, "t"));
    EXPECT_NE(Error::withDescription("a", 1, "t"), Error::withDescription("b", 1, "t"));
    EXPECT_NE(Error::withDescription("a", 1, "t"), Error::withDescription("a", 1, "u"));
}

TEST(Error, ServesAsTheFailureOfExpected) {
    // The error passes through std::unexpected into the expected, and its code must come out
    // unchanged.
    auto fails = []() -> std::expected<int, Error> { return std::unexpected(Error::withStatus(-1)); };
    auto result = fails();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, -1);
}

TEST(NSException, DescribesItselfByItsReasonOrElseByItsName) {
    NSException withReason(NSInvalidArgumentException, "index out of range");
    // The name stands in for the missing reason in description() only; reason() itself still
    // reports that there is none.
    NSException withoutReason(NSInternalInconsistencyException, std::nullopt);
    EXPECT_EQ(withReason.description(), "index out of range");
    EXPECT_STREQ(withReason.what(), "index out of range");
    EXPECT_EQ(withoutReason.description(), "NSInternalInconsistencyException");
    EXPECT_EQ(withoutReason.reason(), std::nullopt);
}

TEST(NSException, IsCaughtAsAStandardException) {
    try {
        // Thrown by value and caught as a reference to the base, so what() has to be the
        // overriding one to give this text.
        throw NSException(NSRangeException, "beyond the end");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "beyond the end");
        return;
    }
    FAIL() << "not caught";
}
