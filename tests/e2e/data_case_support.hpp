#pragma once
// A project root of the test's own for data cases: making a case, running it alone, recording it.

#include "tests/e2e/e2e_support.hpp"

namespace e2e {

class DataCaseSuite : public FixtureSuite {
protected:
    fs::path case_dir(std::string_view name) const { return golden() / "cases" / name; }
    fs::path expected(std::string_view name) const { return case_dir(name) / "expected"; }

    void make_case(std::string_view name, std::string_view args) {
        write_file(case_dir(name) / "args", args);
    }

    Result run_case(std::string_view name, Environment environment = {}) {
        return suite({"--test-threads", "1", "--exact", "golden_" + std::string(name)},
                     std::move(environment));
    }

    // Makes the case's expectations with update mode, checking that the run says so.
    void record(std::string_view name) {
        const Result updated = run_case(name, {{"GOLDEN_UPDATE", "1"}});
        ASSERT_EQ(updated.status, 0) << updated.out << updated.err;
        ASSERT_NE(updated.err.find("updated " + (expected(name) / "exitcode").string() + "\n"),
                  std::string::npos)
            << updated.err;
    }
};

}  // namespace e2e
