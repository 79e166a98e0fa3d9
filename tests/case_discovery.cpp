#include "tests/case_discovery.hpp"

#include <algorithm>
#include <system_error>

#include "golden/platform/utf8.hpp"
#include "tests/golden_vask.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;

bool is_case_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

runner::SourcePosition position_of(const runner::RegistryEntry& entry) {
    return {entry.source_file, static_cast<std::uint_least32_t>(entry.start_line),
            static_cast<std::uint_least32_t>(entry.start_column)};
}

void run_entry(const runner::RegistryEntry& entry) {
    const DataCase* data_case = std::get<SuiteCases>(startup_cases()).data_case(entry.name);
    run_data_case(*data_case, position_of(entry));
}

DataCase case_of(const fs::directory_entry& found, std::string_view relative_cases_dir) {
    const std::string directory_name = found.path().filename().string();
    DataCase data_case{"golden_" + platform::decode_utf8_lossy(directory_name), found.path(),
                       std::string(relative_cases_dir) + "/" + directory_name + "/args",
                       std::nullopt};
    std::error_code error;
    if (!is_case_name(directory_name)) {
        data_case.problem = found.path().string() +
                            ": a data case's name is lower-case letters, digits and _ only";
    } else if (!found.is_directory(error)) {
        data_case.problem = found.path().string() + " is not a directory: a data case is one";
    }
    return data_case;
}

runner::RegistryEntry entry_of(const DataCase& data_case) {
    return runner::RegistryEntry{
        .name = data_case.name,
        .source_file = data_case.source_file,
        .start_line = 1,
        .start_column = 1,
        .end_line = 1,
        .end_column = 1,
        .kind = runner::EntryKind::integration_test,
        .entry_function = run_entry,
    };
}

}  // namespace

std::variant<SuiteCases, std::string> SuiteCases::discover(runner::Registry compiled,
                                                           const fs::path& cases_dir) {
    SuiteCases cases;
    std::error_code error;
    fs::directory_iterator walk(cases_dir, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return "could not read the data cases in " + cases_dir.string() + ": " + error.message();
    }
    const std::string relative_cases_dir = "tests/golden/vask/cases";
    for (const fs::directory_iterator end; !error && walk != end; walk.increment(error)) {
        if (walk->path().filename().string().starts_with('.')) continue;
        cases.data_cases_.push_back(case_of(*walk, relative_cases_dir));
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        return "could not read the data cases in " + cases_dir.string() + ": " + error.message();
    }
    std::ranges::sort(cases.data_cases_, {}, &DataCase::name);

    // Both lists are in name order: one merge keeps the whole registry so.
    auto compiled_entry = compiled.begin();
    for (DataCase& data_case : cases.data_cases_) {
        for (; compiled_entry != compiled.end() && compiled_entry->name < data_case.name;
             ++compiled_entry) {
            cases.entries_.push_back(*compiled_entry);
        }
        if (compiled_entry != compiled.end() && compiled_entry->name == data_case.name) {
            data_case.problem = data_case.directory.string() + ": the compiled case " +
                                data_case.name + " has this name; give the directory another";
            runner::RegistryEntry clash = *compiled_entry++;
            clash.entry_function = run_entry;
            cases.entries_.push_back(clash);
        } else {
            cases.entries_.push_back(entry_of(data_case));
        }
    }
    cases.entries_.insert(cases.entries_.end(), compiled_entry, compiled.end());
    return cases;
}

const DataCase* SuiteCases::data_case(std::string_view name) const {
    const auto found = std::ranges::lower_bound(data_cases_, name, {}, &DataCase::name);
    return found != data_cases_.end() && found->name == name ? &*found : nullptr;
}

const std::variant<SuiteCases, std::string>& startup_cases() {
    // Never destroyed: cases that a run abandoned may still read it while the process exits.
    static const auto* const discovered =
        new std::variant<SuiteCases, std::string>(SuiteCases::discover(registry, cases_dir()));
    return *discovered;
}

}  // namespace golden
