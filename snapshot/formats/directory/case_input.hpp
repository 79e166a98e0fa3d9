#pragma once
// What a data case's own files ask for, read from its directory before anything runs; and the
// reading every file of a case goes through, which fails the case naming the file.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "golden/runner/failure.hpp"
#include "golden/runner/source_position.hpp"
#include "snapshot/compare/path_pattern.hpp"
#include "snapshot/formats/directory/case_files.hpp"

namespace golden {

// The file's content, or nothing when it does not exist; any other error fails the case at
// `where`.
std::optional<std::string> read_if_present(const std::filesystem::path& path,
                                           runner::SourcePosition where);

// The value read from `path`, or a failure at `where` naming the file and line at fault.
template <typename Value>
Value parsed_or_fail(std::variant<Value, FileProblem> parsed, const std::filesystem::path& path,
                     runner::SourcePosition where) {
    if (const auto* problem = std::get_if<FileProblem>(&parsed)) {
        runner::fail(path.string() + ":" + std::to_string(problem->line) + ": " + problem->problem,
                     where);
    }
    return std::move(std::get<Value>(parsed));
}

struct CaseInput {
    std::vector<Arguments> runs;  // the last is the main run
    std::string standard_input;
    std::filesystem::path input_file;  // where the standard input comes from
    EnvironmentLines environment;
    std::vector<RedactionLine> redactions;
    PathPatterns ignored;
};

// `args` (required), `stdin`, `env`, `redactions` and `ignore`.
CaseInput read_case_input(const std::filesystem::path& directory, runner::SourcePosition where);

}  // namespace golden
