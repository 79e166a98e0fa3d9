#include "platform/process_scope.hpp"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "platform/interrupt.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Whether `pid` has ended: no such process, or a zombie.
bool has_ended(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const auto name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ||
           stat[name_end + 2] == 'Z' || stat[name_end + 2] == 'X';
}

// Whether this process has a child, running or exited.
bool has_a_child() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0;
}

// How many children this process has, running or exited, from the process table.
std::size_t children_of_this_process() {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat)) continue;
        const auto name_end = stat.rfind(')');
        if (name_end == std::string::npos) continue;
        std::istringstream fields(stat.substr(name_end + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) ++count;
    }
    return count;
}

// Runs a tool that leaves a sleeping child behind, and returns the child's pid.
// Without adoption what a tool leaves is not counted, and each run's first process stays until
// its case ends, keeping its group's number from being given to another.
const char* const no_adoption = "this system lets no process adopt orphans";

pid_t run_leaving_a_child() {
    auto result = run_to_completion(
        Command{"bash"}.arg("-c").arg("sleep 30 >/dev/null 2>&1 & echo $!"));
    if (!std::holds_alternative<CapturedOutput>(result)) return -1;
    return static_cast<pid_t>(std::stol(std::get<CapturedOutput>(result).standard_output.to_string()));
}

TEST(ProcessScope, EndsWhatToolsLeftRunningThenRemovesTheDirectories) {
    // The leftovers come back to this process when their parents exit, so they can be counted.
    interrupt::adopt_orphans();
    if (!interrupt::adopts_orphans()) GTEST_SKIP() << no_adoption;
    ProcessScope scope;
    fs::path home;
    pid_t left = -1;
    {
        const TempDir dir = std::get<TempDir>(TempDir::create());
        home = dir.path();
        left = run_leaving_a_child();
        ASSERT_GT(left, 0);
    }
    EXPECT_TRUE(fs::exists(home)) << "released inside the scope: kept until it closes";
    EXPECT_FALSE(has_ended(left)) << "a tool's child lives as long as the scope";
    ASSERT_EQ(ProcessScope::current(), &scope);

    const ProcessScope::Closing closing = scope.close();
    EXPECT_EQ(closing.processes_ended, 1u);
    EXPECT_FALSE(closing.removal);
    EXPECT_TRUE(has_ended(left));
    EXPECT_FALSE(fs::exists(home));
    EXPECT_EQ(ProcessScope::current(), nullptr);
}

TEST(ProcessScope, ARunIsReapedAsItEndsUnlessItLeftSomethingRunning) {
    interrupt::adopt_orphans();
    if (!interrupt::adopts_orphans()) GTEST_SKIP() << no_adoption;
    ASSERT_FALSE(has_a_child()) << "a child from before the test";
    ProcessScope scope;
    int runs_leaving_a_child = 0;
    for (int run = 0; run < 2000; ++run) {
        ASSERT_TRUE(std::holds_alternative<CapturedOutput>(run_to_completion(Command{"/bin/true"})));
        if (has_a_child()) ++runs_leaving_a_child;
    }
    EXPECT_EQ(runs_leaving_a_child, 0);

    // The child outlives its tool, comes back here and ends as the streams close: the group has
    // two processes to reap, and the child may still be exiting when its run looks.
    const Command outlived = Command{"bash"}.arg("-c").arg("sleep 0.01 & exit 0");
    std::size_t most_children = 0;
    for (int run = 0; run < 30; ++run) {
        ASSERT_TRUE(std::holds_alternative<CapturedOutput>(run_to_completion(outlived)));
        most_children = std::max(most_children, children_of_this_process());
    }
    EXPECT_LE(most_children, 2u);

    // A later run still reaches what an earlier one left, as a listener started to prepare a case.
    const pid_t left = run_leaving_a_child();
    ASSERT_GT(left, 0);
    const auto reached = run_to_completion(
        Command{"bash"}.arg("-c").arg("kill -0 " + std::to_string(left)));
    ASSERT_TRUE(std::holds_alternative<CapturedOutput>(reached));
    EXPECT_EQ(std::get<CapturedOutput>(reached).status.code(), 0);

    EXPECT_EQ(scope.close().processes_ended, 1u);
    EXPECT_TRUE(has_ended(left));
    EXPECT_FALSE(has_a_child());
}

TEST(ProcessScope, ToolsThatCleanUpAfterThemselvesLeaveNothingToReport) {
    ProcessScope scope;
    ASSERT_TRUE(std::holds_alternative<CapturedOutput>(
        run_to_completion(Command{"bash"}.arg("-c").arg("sleep 0.1 & wait"))));
    EXPECT_EQ(scope.close().processes_ended, 0u);
}

TEST(ProcessScope, WithoutAScopeAToolsGroupEndsWithItsRun) {
    const pid_t left = run_leaving_a_child();
    ASSERT_GT(left, 0);
    // Killed at once; reaped by whoever adopted it.
    for (int i = 0; i < 500 && !has_ended(left); ++i) ::usleep(10000);
    EXPECT_TRUE(has_ended(left));
}

}  // namespace
}  // namespace platform
