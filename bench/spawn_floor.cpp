// The floor under a full golden suite run: the same eleven tool runs in the same order and with
// the same parallelism (one worker per logical processor, as the suite's default), each case in a
// fresh home, each run with fresh pipes for all three streams, its output drained and dropped.
// Nothing else: no capture, no checks, no reports.
//
// Usage: bench_spawn_floor [TOOL]   (default: the project's tool path)

#include <cstdio>
#include <string>
#include <vector>

#include "bench/floor_support.hpp"

namespace {

struct Run {
    bool through_shell;
    // The tool's arguments, or the text around the tool path in the shell script.
    std::vector<std::string> words;
};

struct Case {
    std::vector<Run> runs;
};

// The suite's cases in the order its runner starts them, with the runs each makes.
std::vector<Case> suite_cases() {
    return {
        {{{false, {"cleanup-session"}}}},
        {{{false, {"setup", "recvr"}},
          {true, {"echo 'hello world' | ", " deliver recvr senderid"}},
          {false, {"stop", "recvr"}}}},
        {{{true, {"echo 'msg' | ", " deliver nosuchid fromid"}}}},
        {{{false, {"list"}}}},
        {{{false, {"session-resume"}}}},
        {{{false, {"setup", "testid"}}}},
        {{{false, {"stop", "--all"}}}},
        {{{false, {"stop", "nosuchid"}}}},
        {{{false, {"foobar"}}}},
    };
}

bool run_case(const Case& item, const std::string& tool) {
    const auto home = bench::FreshHome::create();
    if (!home) return false;
    std::vector<std::string> environment = bench::environment_for(home->path(), tool);
    bool started = true;
    for (const Run& step : item.runs) {
        std::vector<std::string> argv;
        if (step.through_shell) {
            argv = {"bash", "-c", step.words[0] + tool + step.words[1]};
        } else {
            argv.push_back(tool);
            argv.insert(argv.end(), step.words.begin(), step.words.end());
        }
        started &= bench::run(std::move(argv), environment);
    }
    return started;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string tool = argc > 1 ? argv[1] : DEFAULT_TOOL_PATH;
    const std::vector<Case> cases = suite_cases();
    const bool all_started = bench::run_cases(
        cases.size(), [&](std::size_t index) { return run_case(cases[index], tool); });
    if (!all_started) {
        std::fputs("bench_spawn_floor: a tool run could not be started\n", stderr);
        return 1;
    }
    return 0;
}
