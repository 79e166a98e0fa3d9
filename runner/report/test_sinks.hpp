#pragma once
// Sinks for report tests: one that keeps every write apart, one that fails.

#include <string>
#include <string_view>
#include <vector>

#include "runner/report/output.hpp"

namespace runner::testing_support {

class RecordingSink final : public Sink {
public:
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }

    std::string text() const {
        std::string all;
        for (const std::string& piece : writes) all += piece;
        return all;
    }

    std::vector<std::string> writes;
};

// Accepts `writes_before_failure` writes, then fails every write.
class FailingSink final : public Sink {
public:
    explicit FailingSink(int writes_before_failure = 0) : remaining_(writes_before_failure) {}

    void write(std::string_view) override {
        if (remaining_ == 0) throw OutputError("Broken pipe");
        --remaining_;
    }

private:
    int remaining_;
};

}  // namespace runner::testing_support
