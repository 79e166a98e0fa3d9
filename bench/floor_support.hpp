#pragma once
// What the floors under the suite do, as the suite does it and nothing more: each case in a fresh
// home, the tool's variables set in the inherited environment, three fresh pipes a run, the output
// drained and dropped, the cases shared by one worker per logical processor (the suite's default
// thread count). Raw posix_spawnp, so the floors do not share the cost of the project's own
// child-process runner.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A fresh empty directory under TMPDIR (or /tmp), removed with all it holds at the end.
class FreshHome {
public:
    static std::optional<FreshHome> create();
    FreshHome(FreshHome&& other) noexcept;
    FreshHome& operator=(FreshHome&&) = delete;
    ~FreshHome();

    const std::string& path() const { return path_; }

private:
    explicit FreshHome(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// The inherited environment with the tool's variables set, as the suite sets them.
std::vector<std::string> environment_for(const std::string& home, const std::string& tool);

// Runs one program with three fresh pipes, drains its output and waits for it; false when it
// could not be started.
bool run(std::vector<std::string> argv, std::vector<std::string>& environment);

// Calls `run_case` for each index below `count`, taking the next from one worker per logical
// processor; false when any call was.
bool run_cases(std::size_t count, const std::function<bool(std::size_t)>& run_case);

}  // namespace bench
