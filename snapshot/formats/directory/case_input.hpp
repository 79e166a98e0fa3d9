#pragma once
// What a data case's own files ask for, read from its directory before anything runs; and the
// reading every file of a case goes through, which fails the case naming the file.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "golden/platform/directory.hpp"
#include "golden/runner/failure.hpp"
#include "golden/runner/source_position.hpp"
#include "snapshot/compare/path_pattern.hpp"
#include "snapshot/formats/directory/case_files.hpp"

namespace golden {

// The directory at `path`, opened; a failure at `where` naming it when it cannot be.
platform::Directory opened_or_fail(const std::filesystem::path& path, runner::SourcePosition where);

// The content of the file `name` in `directory`, or nothing when it does not exist; any other
// error fails the case at `where`.
std::optional<std::string> read_if_present(const platform::Directory& directory,
                                           std::string_view name, runner::SourcePosition where);

// A data case's directory, held open for the case's whole run, with the entries it held when the
// case began: the case's own files are not written while it runs, so a file the listing lacks is
// not looked for again, and one it lists as a regular file is not looked at before it is read.
class CaseDirectory {
public:
    // Fails the case at `where` when the directory cannot be opened or listed.
    CaseDirectory(const std::filesystem::path& path, runner::SourcePosition where);

    const platform::Directory& directory() const { return directory_; }
    const std::filesystem::path& path() const { return directory_.path(); }
    bool holds(const std::string& name) const { return listed_.contains(name); }

    // The content of the file `name`, or nothing when the case has none.
    std::optional<std::string> read_if_present(const std::string& name,
                                               runner::SourcePosition where) const;

private:
    platform::Directory directory_;
    std::map<std::string, platform::DirectoryEntry::Type, std::less<>> listed_;
};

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
CaseInput read_case_input(const CaseDirectory& directory, runner::SourcePosition where);

}  // namespace golden
