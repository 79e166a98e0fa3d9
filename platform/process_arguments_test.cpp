#include "platform/process_arguments.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace platform {
namespace {

TEST(ProcessArguments, AreTheCommandLineTheProcessWasStartedWith) {
    // The kernel's record, read here only to compare.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    if (!file) GTEST_SKIP() << "/proc/self/cmdline cannot be read to compare with";
    const std::string recorded((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());

    const auto arguments = process_arguments();

    ASSERT_TRUE(arguments.has_value());
    std::string joined;
    for (const std::string& argument : *arguments) joined += argument + '\0';
    // Run with a --gtest_ option, this also shows that main's changes to argv do not leak in.
    EXPECT_EQ(joined, recorded);
}

}  // namespace
}  // namespace platform
