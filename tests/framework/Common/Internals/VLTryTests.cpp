/*
 * Checks the bridge from platform exceptions to error values. VLTry runs a callable and returns an
 * expected: an NSException becomes an error, an error returned by the callable passes through, and
 * other C++ exceptions keep flying. VLTryOperation hands the exception to a catch block instead of
 * returning it. The last test covers the framework's own error cases and their fixed texts.
 */
#include "framework/Common/Internals/VLTry.hpp"
#include "framework/Common/Internals/VLError.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// The exception's reason serves as both description and failure reason. The exception itself
// travels along in the error's user info, so a caller can still read its name.
TEST(VLTry, APlatformExceptionBecomesAnErrorOfTheFrameworkDomain) {
    auto result = VLTry([] { throw NSException(NSInvalidArgumentException, "bad format"); });
    ASSERT_FALSE(result.has_value());
    const Error& error = result.error();
    EXPECT_EQ(error.domain, kVeloraErrorDomain);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.localizedDescription(), "bad format");
    EXPECT_EQ(error.localizedFailureReason(), "bad format");
    auto exception = error.exceptionValue(kVLTryExceptionKey);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->name(), NSInvalidArgumentException);
}

TEST(VLTry, AnExceptionWithoutReasonGivesNoFailureReasonEntry) {
    auto result = VLTry([] { throw NSException(NSGenericException, std::nullopt); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, 0);
    // With no reason to show, the exception's name becomes the description. The failure reason
    // entry must be absent, not present and empty.
    EXPECT_EQ(result.error().localizedDescription(), "NSGenericException");
    EXPECT_EQ(result.error().userInfo.count(NSLocalizedFailureReasonErrorKey), 0u);
    EXPECT_NE(result.error().exceptionValue(kVLTryExceptionKey), nullptr);
}

// The whole error is compared, so wrapping it or moving it to the framework's domain would fail
// here.
TEST(VLTry, TheOperationsOwnErrorPassesUnchanged) {
    const Error own = Error::withDescription("org.example", 42, "own failure", "reason");
    auto result = VLTry([&]() -> std::expected<void, Error> { return std::unexpected(own); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), own);
}

// Covers both kinds of callable, one returning nothing and one returning an expected. The counter
// ends at 2, one run for each.
TEST(VLTry, CompletingOperationsReturnNormallyAndRunOnce) {
    int runs = 0;
    EXPECT_TRUE(VLTry([&] { ++runs; }).has_value());
    EXPECT_TRUE(VLTry([&]() -> std::expected<void, Error> { ++runs; return {}; }).has_value());
    EXPECT_EQ(runs, 2);
}

TEST(VLTry, OtherExceptionsAreNotConverted) {
    EXPECT_THROW((void)VLTry([] { throw std::runtime_error("not a platform exception"); }), std::runtime_error);
}

TEST(VLTryOperation, HandsThePlatformExceptionToTheCatchBlockOrSwallowsItWithoutOne) {
    std::string caught;
    VLTryOperation([] { throw NSException(NSRangeException, "past the end"); },
                   [&](const NSException& e) { caught = e.description(); });
    EXPECT_EQ(caught, "past the end");
    // A null catch block is allowed and means that the platform exception is dropped.
    EXPECT_NO_THROW(VLTryOperation([] { throw NSException(NSRangeException, "ignored"); }, nullptr));
    // A catch block takes platform exceptions only; a logic_error passes it by and reaches the
    // caller.
    EXPECT_THROW(VLTryOperation([] { throw std::logic_error("other"); }, [](const NSException&) {}),
                 std::logic_error);
}

TEST(VLError, EveryCaseHasItsFixedDescriptionAndNothingElse) {
    struct Case { VLError value; const char* text; };
    const Case cases[] = {{VLError::VeloraNotRunning, "Velora is not currently running"},
                          {VLError::CouldNotOpenFile, "Can't open file"},
                          {VLError::DeviceNotFound, "Could not find the requested device"}};
    // The code of each error is the enum's own number, so reordering the cases changes the codes
    // that callers see.
    for (const auto& c : cases) {
        Error error = makeError(c.value);
        EXPECT_EQ(error.localizedDescription(), c.text) << c.text;
        EXPECT_EQ(error.domain, kVLErrorDomain);
        EXPECT_EQ(error.code, static_cast<int>(c.value));
        EXPECT_EQ(error.localizedFailureReason(), std::nullopt);
        EXPECT_EQ(error.localizedRecoverySuggestion(), std::nullopt);
    }
    // For this case only the presence of a text is required; its wording is free to change.
    EXPECT_FALSE(std::string(errorDescription(VLError::Unexplained)).empty());
}
