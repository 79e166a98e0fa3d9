// The floor under a run of data cases that each make the same one tool run: COUNT runs of the tool
// with the same arguments, each in a fresh home with the suite's variables, with as many workers as
// the suite's default thread count. Nothing else: no case files read, no capture, no comparison, no
// reports.
//
// Usage: bench_data_case_floor TOOL COUNT [ARGUMENT...]

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor_support.hpp"

int main(int argc, char** argv) {
    std::size_t count = 0;
    const std::string_view count_text = argc > 2 ? argv[2] : "";
    const auto [end, error] =
        std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    if (argc < 3 || error != std::errc() || end != count_text.data() + count_text.size()) {
        std::fputs("usage: bench_data_case_floor TOOL COUNT [ARGUMENT...]\n", stderr);
        return 2;
    }
    const std::string tool = argv[1];
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    const bool all_started = bench::run_cases(count, [&](std::size_t) {
        const auto home = bench::FreshHome::create();
        if (!home) return false;
        std::vector<std::string> environment = bench::environment_for(home->path(), tool);
        std::vector<std::string> command{tool};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return bench::run(std::move(command), environment);
    });
    if (!all_started) {
        std::fputs("bench_data_case_floor: a tool run could not be started\n", stderr);
        return 1;
    }
    return 0;
}
