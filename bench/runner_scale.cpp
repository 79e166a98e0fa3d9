// What the runner costs per case: synthetic registries of trivial cases (and of cases where every
// tenth fails) run through the runner's full entry with the report written to a file, beside the
// floor that a thread per case sets: one bare thread start and join per case.
//
// Arguments: the usual benchmark options. BENCH_OUTPUT names the report file (default: a file in
// the temporary directory).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/synthetic_registry.hpp"
#include "runner/main/invocation.hpp"

namespace {

enum Format { pretty, json };
enum Kind { trivial, failing };

const bench::SyntheticRegistry& registry_of(std::size_t count, Kind kind) {
    static std::map<std::pair<std::size_t, Kind>, std::unique_ptr<bench::SyntheticRegistry>> made;
    auto& slot = made[{count, kind}];
    if (!slot) slot = std::make_unique<bench::SyntheticRegistry>(count, kind == failing);
    return *slot;
}

std::string output_path() {
    if (const char* path = std::getenv("BENCH_OUTPUT")) return path;
    const char* temp = std::getenv("TMPDIR");
    return std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/bench_runner_scale.out";
}

// The runner with its default thread count, as a suite's main would call it.
void runner_run(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    const auto format = static_cast<Format>(state.range(2));
    const bench::SyntheticRegistry& registry = registry_of(count, kind);
    std::vector<std::string> arguments = {"bench_runner_scale"};
    if (format == json) arguments.insert(arguments.end(), {"-Z", "unstable-options", "--format", "json"});
    const runner::FixedEnvironment environment{{"GOLDEN_BOOTSTRAP", "1"}};
    const int expected_status = kind == failing ? runner::failure_status : 0;
    const std::string path = output_path();

    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            state.SkipWithError("cannot open the report file");
            break;
        }
        runner::FdSink out(fd);
        const int status = runner::invoke(registry.entries(), arguments, environment,
                                             runner::Streams{out, out, false});
        ::close(fd);
        if (status != expected_status) {
            state.SkipWithError("unexpected exit status");
            break;
        }
    }
    state.counters["per_case"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: what starting and joining one thread per case costs.
void thread_floor(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) std::thread([] {}).join();
    }
    state.counters["per_case"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void sizes_kinds_formats(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"cases", "failing", "json"});
    for (const Kind kind : {trivial, failing}) {
        for (const Format format : {pretty, json}) {
            for (const long count : {1000, 10000, 100000}) bench->Args({count, kind, format});
        }
    }
}

}  // namespace

BENCHMARK(runner_run)->Apply(sizes_kinds_formats)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(thread_floor)->ArgName("cases")->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
