#pragma once
// What a data case's `requires` asks of the machine, checked once when the suite starts: a case
// whose program or variable is missing here is ignored, saying what it lacks, rather than failing.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace golden {

struct RequirementsCheck {
    // What is missing, as the ignore message: "requires program jq: not found on PATH".
    std::optional<std::string> unmet;
    // Why the file cannot be read or understood: the case fails with it when it runs.
    std::optional<std::string> problem;
};

class RequirementsChecker {
public:
    // Programs are looked up on this PATH; a name with a slash is a path.
    explicit RequirementsChecker(std::string search_path);

    // The check of `case_directory`'s `requires`; nothing to say when it has none.
    RequirementsCheck check(const std::filesystem::path& case_directory);

private:
    // Why the program is unavailable, or nothing when it can run.
    std::optional<std::string> missing_program(const std::string& name);

    std::string search_path_;
    std::map<std::string, std::optional<std::string>, std::less<>> programs_;
};

}  // namespace golden
