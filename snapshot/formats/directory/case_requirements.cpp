/*
 * Decides whether the machine meets the `requires` file of a case. check reads and parses the
 * file, then tests its requirements in order and joins the unmet ones into one text. The result is
 * empty when everything is met, or carries either that text or a problem with the file itself.
 * Program lookups go through missing_program, which remembers its answers across calls.
 */
#include "snapshot/formats/directory/case_requirements.hpp"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "golden/platform/file.hpp"
#include "snapshot/formats/directory/case_files.hpp"
#include "snapshot/store/golden_files.hpp"

namespace golden {
namespace {

// stat follows symbolic links, so a link to an executable counts. The regular file test is needed
// because X_OK on a directory means that it may be searched.
bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

RequirementsChecker::RequirementsChecker(std::string search_path)
    : search_path_(std::move(search_path)) {}

// Returns why the program is missing, or nothing when it was found. Both answers are remembered,
// so a program installed after its first lookup stays missing for this checker.
std::optional<std::string> RequirementsChecker::missing_program(const std::string& name) {
    if (const auto known = programs_.find(name); known != programs_.end()) return known->second;
    std::optional<std::string> missing;
    // A name with a slash is a path of its own, relative to the working directory unless absolute,
    // and PATH is not consulted.
    if (name.find('/') != std::string::npos) {
        if (!is_executable_file(name)) missing = "not an executable file";
    } else {
        missing = "not found on PATH";
        std::string_view rest = search_path_;
        for (;;) {
            const std::size_t colon = rest.find(':');
            // `/bin::/opt` yields `/bin`, an empty entry and `/opt`. Without a colon left, substr
            // takes the whole rest.
            const std::string_view directory = rest.substr(0, colon);
            // An empty entry is the working directory, as a shell takes it.
            const std::string candidate =
                (directory.empty() ? std::string(".") : std::string(directory)) + "/" + name;
            if (is_executable_file(candidate)) {
                missing.reset();
                break;
            }
            // Must come before the step past the colon: npos + 1 wraps to 0, which would remove
            // nothing and repeat the last entry forever.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    programs_.emplace(name, missing);
    return missing;
}

RequirementsCheck RequirementsChecker::check(const std::filesystem::path& case_directory) {
    const std::filesystem::path path = case_directory / "requires";
    auto content = platform::read_regular_file(path);
    if (const auto* error = std::get_if<platform::ReadError>(&content)) {
        // A case without the file requires nothing.
        if (error->code() == ENOENT) return {};
        return {std::nullopt, read_error(path, error->describe())};
    }
    auto parsed = parse_requires(std::get<std::string>(content));
    if (const auto* problem = std::get_if<FileProblem>(&parsed)) {
        return {std::nullopt,
                path.string() + ":" + std::to_string(problem->line) + ": " + problem->problem};
    }
    std::string unmet;
    for (const Requirement& requirement : std::get<std::vector<Requirement>>(parsed)) {
        std::optional<std::string> missing;
        if (requirement.kind == Requirement::Kind::program) {
            // Tested before the variable branches, so getenv is not asked about a program's name.
            missing = missing_program(requirement.name);
        } else if (const char* value = std::getenv(requirement.name.c_str()); value == nullptr) {
            missing = "not set";
        } else if (*value == '\0') {
            missing = "empty";
        }
        if (!missing) continue;
        // Two unmet requirements read `requires program git: not found on PATH; requires variable
        // HOME: not set`.
        if (!unmet.empty()) unmet += "; ";
        unmet += std::string("requires ") +
                 (requirement.kind == Requirement::Kind::program ? "program " : "variable ") +
                 requirement.name + ": " + *missing;
    }
    if (unmet.empty()) return {};
    return {std::move(unmet), std::nullopt};
}

}  // namespace golden
