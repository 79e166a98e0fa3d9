// Runs the built tool in a private home and checks what it answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// What one run left behind. The status stays -1 when the tool could not be started or gave no exit
// code, a value that no test here expects.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test a fresh temporary home, so listeners and sessions of one test are not seen by
// another. Within a test the state on disk persists between runs, which lets setup, stop and list
// be checked as separate processes.
class VaskTest : public ::testing::Test {
protected:
    // Declared first: the variables below are derived from it.
    platform::TempDir home_{std::get<platform::TempDir>(platform::TempDir::create())};
    // What the tool gets as ZPA_HOME and HOME; a test may change them before a run.
    std::string zpa_home_ = state_root().string();
    std::string home_variable_ = home_.path().string();

    fs::path state_root() const { return home_.path() / ".zpa"; }

    // The tool with HOME and ZPA_HOME pointing into the private home; standard input is empty.
    Outcome vask(std::vector<std::string> arguments) const {
        // The environment is built anew at each call, so a change to the two variables applies
        // from the next run on.
        platform::Command command{VASK_TOOL_PATH, std::move(arguments), environment()};
        return run(command);
    }

    // The tool reading `message` on standard input.
    Outcome vask_with_input(const std::string& message, std::vector<std::string> arguments) const {
        // The message travels in an environment variable and is printed with '%s', so backslashes,
        // percent signs and trailing line feeds reach the tool unchanged. The pipeline's status is
        // that of its last command, the tool.
        std::string script = R"(printf '%s' "$MESSAGE" | "$TOOL")";
        // Arguments are put between plain single quotes, so they must not contain a single quote
        // themselves.
        for (const auto& argument : arguments) script += " '" + argument + "'";
        platform::Command command{"bash", {"-c", script}, environment()};
        command.environment_overrides.emplace_back("MESSAGE", message);
        command.environment_overrides.emplace_back("TOOL", VASK_TOOL_PATH);
        return run(command);
    }

    std::string read_file(const fs::path& path) const {
        // A file that cannot be opened reads as empty text.
        std::ifstream in{path, std::ios::binary};
        return {std::istreambuf_iterator<char>{in}, {}};
    }

private:
    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"HOME", home_variable_}, {"ZPA_HOME", zpa_home_}};
    }

    static Outcome run(const platform::Command& command) {
        auto result = platform::run_to_completion(command);
        if (const auto* error = std::get_if<platform::OsError>(&result)) {
            // This marks the test as failed without ending it; the default Outcome returned next
            // lets the caller carry on.
            ADD_FAILURE() << "cannot run " << command.program << ": " << error->describe();
            return {};
        }
        const auto& captured = std::get<platform::CapturedOutput>(result);
        return {captured.status.code().value_or(-1), captured.standard_output.to_string(),
                captured.standard_error.to_string()};
    }
};

// One refused invocation, with the exit status and a piece of text that standard error must
// contain.
struct BadInput {
    std::vector<std::string> arguments;
    int status;
    std::string message;
};

TEST_F(VaskTest, BadInputIsRefusedWithoutTouchingTheState) {
    const BadInput cases[] = {
        {{}, 2, "Usage: vask <command> [args]"},
        {{"foobar"}, 2, "vask: unknown command 'foobar'\nUsage: vask <command> [args]"},
        {{"setup"}, 2, "vask setup: missing argument\nUsage: vask setup <id>"},
        {{"setup", "a", "b"}, 2, "too many arguments"},
        {{"setup", "../x"}, 2, "invalid id '../x'"},
        {{"setup", ".."}, 2, "invalid id '..'"},
        {{"setup", ""}, 2, "invalid id ''"},
        {{"setup", "a\tb"}, 2, "invalid id"},
        {{"setup", "-x"}, 2, "invalid id '-x'"},
        {{"deliver", "a"}, 2, "Usage: vask deliver <id> <from>"},
        {{"deliver", "a", "../from"}, 2, "invalid id '../from'"},
        {{"stop", "../x"}, 2, "invalid id '../x'"},
        {{"list", "--bogus"}, 2, "unexpected argument '--bogus'"},
        {{"session-resume", "x"}, 2, "too many arguments"},
    };
    for (const auto& bad : cases) {
        const auto outcome = vask(bad.arguments);
        const std::string shown = bad.arguments.empty() ? "(none)" : bad.arguments[0];
        EXPECT_EQ(outcome.status, bad.status) << shown;
        EXPECT_NE(outcome.err.find(bad.message), std::string::npos) << shown << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << shown;
    }
    // A refusal must come before any directory is created. Joined to the vaskery, "../x" would
    // otherwise land directly in the state root.
    EXPECT_FALSE(fs::exists(state_root()));
    EXPECT_FALSE(fs::exists(home_.path() / "x"));
}

TEST_F(VaskTest, HelpGoesToStandardOutput) {
    // Help that was asked for is an answer, so it goes to standard output with status 0; the same
    // text after a missing command goes to standard error with status 2.
    for (const char* flag : {"--help", "-h"}) {
        const auto outcome = vask({flag});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.out.starts_with("Usage: vask <command> [args]\n")) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(VaskTest, StopAndListRoundTrip) {
    // Setting up b before a makes the listing below show sorting by id, not the order of creation.
    ASSERT_EQ(vask({"setup", "b"}).status, 0);
    ASSERT_EQ(vask({"setup", "a"}).err, "READY:a\n");
    EXPECT_EQ(vask({"list"}).out, "a\tonline\nb\tonline\n");

    const auto stopped = vask({"stop", "a"});
    EXPECT_EQ(stopped.status, 0);
    EXPECT_EQ(stopped.err, "STOPPED:a\n");
    EXPECT_EQ(vask({"list"}).out, "b\tonline\n");
    EXPECT_EQ(vask({"list", "--all"}).out, "a\toffline\nb\tonline\n");

    const auto stop_all = vask({"stop", "--all"});
    EXPECT_EQ(stop_all.status, 0);
    // The exact text matters: a is already offline, so stopping all must report b alone.
    EXPECT_EQ(stop_all.err, "STOPPED:b\n");

    // A listing without rows is still a success, and the hint goes to standard error so that a
    // reader of standard output gets no text to mistake for a listener.
    const auto none_online = vask({"list"});
    EXPECT_EQ(none_online.status, 0);
    EXPECT_EQ(none_online.out, "");
    EXPECT_EQ(none_online.err, "No online listeners. Pass --all to include offline.\n");
    EXPECT_EQ(vask({"list", "--all"}).out, "a\toffline\nb\toffline\n");
}

TEST_F(VaskTest, StoppingAnUnknownListenerIsIdempotent) {
    // The second round shows that the first left nothing behind that changes the answer.
    for (int round = 0; round < 2; ++round) {
        const auto outcome = vask({"stop", "ghost"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.err.starts_with("STOPPED:ghost\n")) << outcome.err;
    }
    EXPECT_FALSE(fs::exists(state_root() / "vaskery" / "ghost"));
}

TEST_F(VaskTest, DeliveryKeepsEachMessageOnOneInboxLine) {
    ASSERT_EQ(vask({"setup", "r"}).status, 0);
    const auto sent = vask_with_input("hello world\n", {"deliver", "r", "s1"});
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.err, "SENT:r\n");
    // One trailing line feed is dropped and the other belongs to the message, so the inbox line
    // below ends in an escaped \n before its real line feed.
    EXPECT_EQ(vask_with_input("two\nlines\twith \\ tab\n\n", {"deliver", "r", "s2"}).status, 0);
    EXPECT_EQ(vask({"deliver", "r", "s3"}).status, 0);  // empty standard input: an empty message

    EXPECT_EQ(read_file(state_root() / "vaskery" / "r" / "inbox"),
              "s1\thello world\ns2\ttwo\\nlines\\twith \\\\ tab\\n\ns3\t\n");
}

TEST_F(VaskTest, DeliveryWithoutAnOnlineListenerFails) {
    ASSERT_EQ(vask({"setup", "r"}).status, 0);
    ASSERT_EQ(vask({"stop", "r"}).status, 0);
    // r has a directory without the ready mark and nosuchid has no directory; is_online answers
    // false for both.
    for (const char* target : {"r", "nosuchid"}) {
        const auto outcome = vask_with_input("msg\n", {"deliver", target, "from"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.err.starts_with("NO_PERCH:" + std::string{target} + "\n")) << outcome.err;
    }
    // The first append creates the inbox, so its absence shows that nothing was written.
    EXPECT_FALSE(fs::exists(state_root() / "vaskery" / "r" / "inbox"));
}

TEST_F(VaskTest, StateRootFallsBackToHomeAndFailsWithoutEither) {
    // An empty ZPA_HOME counts as unset, so the state goes to .zpa below HOME.
    zpa_home_ = "";
    ASSERT_EQ(vask({"setup", "fb"}).status, 0);
    EXPECT_TRUE(fs::exists(home_.path() / ".zpa" / "vaskery" / "fb" / "ready"));

    // With both variables empty there is no place for state. The fault lies in the environment,
    // not the arguments, so status 2 comes without a usage text.
    home_variable_ = "";
    const auto outcome = vask({"list"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "vask: no state directory: set ZPA_HOME or HOME\n");
}

TEST_F(VaskTest, OperationalErrorsExitWithOne) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool runs.
    std::ofstream{home_.path() / "plain-file"} << "x";
    // Directories cannot be created below a regular file, so setup throws a filesystem error,
    // which main answers with status 1.
    zpa_home_ = (home_.path() / "plain-file").string();
    const auto outcome = vask({"setup", "a"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.starts_with("vask: ")) << outcome.err;
}

TEST_F(VaskTest, SessionResumesStoppedListenersUntilCleanedUp) {
    EXPECT_EQ(vask({"session-resume"}).err, "No session to resume.\n");
    ASSERT_EQ(vask({"setup", "a"}).status, 0);
    ASSERT_EQ(vask({"setup", "b"}).status, 0);
    ASSERT_EQ(vask({"stop", "--all"}).status, 0);
    // This is the second setup of b, and the output compared below names b once, so recording an
    // id again must not make resume handle it twice.
    ASSERT_EQ(vask({"setup", "b"}).status, 0);

    const auto resumed = vask({"session-resume"});
    EXPECT_EQ(resumed.status, 0);
    EXPECT_EQ(resumed.err, "RESUMED:a\nnote: b is already online\n");
    EXPECT_EQ(vask({"list"}).out, "a\tonline\nb\tonline\n");

    // With a stopped and b online, cleanup must take a's directory and the session but leave b
    // running.
    ASSERT_EQ(vask({"stop", "a"}).status, 0);
    EXPECT_EQ(vask({"cleanup-session"}).status, 0);
    EXPECT_EQ(vask({"list", "--all"}).out, "b\tonline\n");
    EXPECT_FALSE(fs::exists(state_root() / "session"));
    EXPECT_EQ(vask({"session-resume"}).err, "No session to resume.\n");
}

}  // namespace
