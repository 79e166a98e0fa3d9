// The peer beside the suite: the nine golden cases, calling the same case functions, registered
// as tests of the installed GoogleTest and run by its own runner (serially, its default).

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "runner/failure.hpp"
#include "tests/golden_vask.hpp"

namespace {

class GoldenCase : public ::testing::Test {
public:
    explicit GoldenCase(runner::CaseFunction function) : function_(function) {}

    void TestBody() override {
        try {
            function_();
        } catch (const runner::Failure& failure) {
            FAIL() << failure.message();
        }
    }

private:
    runner::CaseFunction function_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::holds_alternative<golden::Settings>(golden::suite_settings())) return 101;
    for (const runner::RegistryEntry& entry : golden::registry) {
        const std::string name(entry.name);
        const runner::CaseFunction function = entry.function;
        ::testing::RegisterTest("Golden", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [function]() -> ::testing::Test* { return new GoldenCase(function); });
    }
    return RUN_ALL_TESTS();
}
