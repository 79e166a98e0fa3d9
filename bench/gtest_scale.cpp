// The peer beside the runner-scale benchmark: the same synthetic registries as tests of the
// installed GoogleTest, registered at run time, run by its own runner with one line per case
// written to a file. Prints the seconds that running them took (registration not included).
//
// Usage: bench_gtest_scale COUNT trivial|failing OUTPUT_FILE

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/synthetic_registry.hpp"

namespace {

class Trivial : public ::testing::Test {
public:
    void TestBody() override {}
};

class Failing : public ::testing::Test {
public:
    void TestBody() override { FAIL() << bench::failure_message; }
};

// One line per case, flushed at once, like the runner's unbuffered report lines.
class OneLinePerCase : public ::testing::EmptyTestEventListener {
public:
    explicit OneLinePerCase(std::FILE* out) : out_(out) {}

    void OnTestEnd(const ::testing::TestInfo& info) override {
        std::fprintf(out_, "test %s ... %s\n", info.name(), info.result()->Passed() ? "ok" : "FAILED");
        std::fflush(out_);
    }

private:
    std::FILE* out_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bench_gtest_scale COUNT trivial|failing OUTPUT_FILE\n", stderr);
        return 2;
    }
    const std::size_t count = std::strtoul(argv[1], nullptr, 10);
    const bool failing = std::string(argv[2]) == "failing";
    std::FILE* out = std::fopen(argv[3], "w");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 2;
    }
    int no_arguments = 1;
    ::testing::InitGoogleTest(&no_arguments, argv);

    const bench::SyntheticRegistry registry(count, failing);
    for (std::size_t index = 0; index < count; ++index) {
        const bool fails = bench::SyntheticRegistry::fails(index, failing);
        ::testing::RegisterTest("Synthetic", registry.names()[index].c_str(), nullptr, nullptr,
                                __FILE__, __LINE__, [fails]() -> ::testing::Test* {
                                    if (fails) return new Failing;
                                    return new Trivial;
                                });
    }
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new OneLinePerCase(out));

    const auto started = std::chrono::steady_clock::now();
    const int status = RUN_ALL_TESTS();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::fclose(out);
    std::printf("%.9f\n", took.count());
    return status == (failing ? 1 : 0) ? 0 : 1;
}
