/*
 * Pins the exact wording of error messages: the system's text with the code, the short kinds, and
 * the fallback for a code the system does not know. The expected system texts are the English
 * ones, so the tests rely on an untranslated locale.
 */
#include "platform/os_error.hpp"

#include <cerrno>
#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(OsError, DescribesWithSystemTextAndCode) {
    const OsError error(ENOENT);
    EXPECT_EQ(error.describe(), "No such file or directory (os error 2)");
    EXPECT_EQ(error.diagnostic(), "No such file or directory (os error 2, kind: not found)");
}

TEST(OsError, NamesCommonKinds) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "permission denied"}, {EPERM, "permission denied"},     {EEXIST, "already exists"},
        {EINTR, "interrupted"},        {EINVAL, "invalid input"},        {EPIPE, "broken pipe"},
        {EAGAIN, "would block"},       {ENOTEMPTY, "directory not empty"}, {EISDIR, "is a directory"},
        {ENOTDIR, "not a directory"},  {EMFILE, "too many open files"},  {E2BIG, "argument list too long"},
    };
    for (const auto& [code, kind] : cases) {
        // kind() returns a std::string, so this compares the characters, not pointers.
        EXPECT_EQ(OsError(code).kind(), kind) << "code " << code;
    }
}

TEST(OsError, UnknownCodeIsUncategorizedAndStillDescribed) {
    // No errno has this value, so it reaches the table's default. The expected text is the same
    // whether the C library or the fallback in system_text supplies it.
    const OsError error(9999);
    EXPECT_EQ(error.kind(), "uncategorized");
    EXPECT_EQ(error.describe(), "Unknown error 9999 (os error 9999)");
    EXPECT_EQ(error.diagnostic(), "Unknown error 9999 (os error 9999, kind: uncategorized)");
}

}  // namespace
}  // namespace platform
