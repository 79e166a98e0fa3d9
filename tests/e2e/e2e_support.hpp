#pragma once
// Running the built suite as a user would, and preparing a project root for it.

#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace e2e {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The suite's cases in registry order.
inline constexpr std::array<std::string_view, 9> all_cases = {
    "golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
    "golden_list_empty", "golden_session_resume_empty", "golden_setup",
    "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"};

inline Result run(const std::string& program, std::vector<std::string> arguments,
                  Environment environment = {}) {
    auto outcome = platform::run_to_completion(
        platform::Command{program, std::move(arguments), std::move(environment)});
    if (const auto* error = std::get_if<platform::OsError>(&outcome)) {
        ADD_FAILURE() << program << " did not start: " << error->diagnostic();
        return {};
    }
    auto& output = std::get<platform::CapturedOutput>(outcome);
    return {output.status.code().value_or(-1), output.standard_output.to_string(),
            output.standard_error.to_string()};
}

inline std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline void write_script(const fs::path& path, std::string_view body) {
    write_file(path, "#!/usr/bin/env bash\n" + std::string(body) + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// `report` with what changes from run to run replaced: the run duration of the summary line by
// "D", and in failure notices the thread id by "TID" and the line and column by "L:C".
inline std::string normalised(const std::string& report) {
    static const std::regex duration("finished in [0-9]+\\.[0-9]{2}s");
    static const std::regex notice("' \\([0-9]+\\) panicked at ([^:\n]+):[0-9]+:[0-9]+:");
    return std::regex_replace(std::regex_replace(report, duration, "finished in D"), notice,
                              "' (TID) panicked at $1:L:C:");
}

// The lines of `text` that contain `needle`.
inline std::vector<std::string> lines_with(const std::string& text, std::string_view needle) {
    std::vector<std::string> found;
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find(needle) != std::string::npos) found.push_back(std::move(line));
        start = end + 1;
    }
    return found;
}

// The suite pointed by GOLDEN_PROJECT_ROOT at a project root of the test's own, which starts with
// the nine cases' golden files and the stand-in tool at the default path; each test changes there
// what it needs. The isolated homes go to a private temporary directory, so the test can tell that
// every home was removed.
class FixtureSuite : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests run the suite as another user, who must reach the root too.
        fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        fs::create_directories(golden());
        // Only the nine cases' golden files: cases a user added there in directories of their own
        // must not change what these tests see.
        for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "tests/golden/vask")) {
            if (entry.is_regular_file()) {
                fs::copy_file(entry.path(), golden() / entry.path().filename());
            }
        }
        fs::create_directories(tool().parent_path());
        fs::create_symlink(STAND_IN_TOOL, tool());
    }

    void TearDown() override {
        EXPECT_TRUE(fs::is_empty(temp_.path())) << "an isolated home was left behind";
    }

    fs::path root() const { return root_.path(); }
    fs::path golden() const { return root() / "tests/golden/vask"; }
    std::string golden_path(std::string_view file) const { return (golden() / file).string(); }
    fs::path tool() const { return root() / "target/debug/vask"; }
    fs::path scratch() const { return scratch_.path(); }
    fs::path homes() const { return temp_.path(); }

    // `environment` and then the variable that points the suite at the test's root, for runs that
    // start the suite some other way than `suite`: it reaches the suite through whatever starts it.
    Environment with_root(Environment environment = {}) const {
        environment.emplace_back("GOLDEN_PROJECT_ROOT", root().string());
        return environment;
    }

    // Replaces the tool at the root's default path with a bash script.
    void fake_tool(std::string_view body) {
        fs::remove(tool());
        write_script(tool(), body);
    }

    // Replaces the tool with a script that runs `body` when its arguments, joined by spaces, are
    // `arguments`, and hands every other call to the stand-in tool, so that only the case making
    // that call fails.
    void fake_tool_for(std::string_view arguments, std::string_view body) {
        fake_tool("if [ \"$*\" = '" + std::string(arguments) + "' ]; then\n" + std::string(body) +
                  "\nfi\nexec '" + std::string(STAND_IN_TOOL) +
                  "' \"$@\"");
    }

    Result suite(std::vector<std::string> arguments, Environment environment = {}) {
        environment.emplace_back("TMPDIR", temp_.path().string());
        return run(SUITE_PATH, std::move(arguments), with_root(std::move(environment)));
    }

    // The case output block of `name` in a pretty report.
    static std::string block_of(const std::string& report, std::string_view name) {
        const std::string heading = "---- " + std::string(name) + " stdout ----\n";
        const auto start = report.find(heading);
        if (start == std::string::npos) return {};
        const auto end = report.find("\n\n", start + heading.size() + 1);
        return report.substr(start + heading.size(), end - start - heading.size());
    }

private:
    static platform::TempDir make_dir() {
        return std::get<platform::TempDir>(platform::TempDir::create());
    }
    platform::TempDir root_ = make_dir();
    platform::TempDir temp_ = make_dir();
    platform::TempDir scratch_ = make_dir();
};

}  // namespace e2e
