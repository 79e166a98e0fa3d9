/*
 * Builds the suite's list of cases: directory names become data cases, which are merged with the
 * compiled cases in name order. A registry entry for a data case holds only its name and a shared
 * function, so `run_entry` looks the case up again by that name when it runs. A wrong name or kind
 * does not stop discovery; it is noted in `problem`, and the case stays in the list.
 */
#include "tests/case_discovery.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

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

void run_entry(const runner::RegistryEntry& entry) {
    // Relies on discovery having succeeded, since std::get throws when the error text is held, and
    // on a data case behind each entry that points here, which `discover` sees to.
    const DataCase* data_case = std::get<SuiteCases>(startup_cases()).data_case(entry.name);
    run_data_case(*data_case, entry.start());
}

// Whether the entry `name` of the open directory is a directory, following a symbolic link.
bool is_directory(DIR* directory, const dirent& entry) {
    // The type that readdir gives saves a stat for most entries; only a link, or a file system
    // that tells no type, needs one.
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::fstatat(::dirfd(directory), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

DataCase case_of(std::string_view cases_dir, std::string_view directory_name, bool directory) {
    std::string path = std::string(cases_dir) + "/" + std::string(directory_name);
    DataCase data_case{"golden_" + platform::decode_utf8_lossy(directory_name), path,
                       "tests/golden/vask/cases/" + std::string(directory_name) + "/args",
                       std::nullopt};
    // The name is judged first, so a plain file `a.txt` is told about its name and not its kind.
    if (!is_case_name(directory_name)) {
        data_case.problem =
            std::move(path) + ": a data case's name is lower-case letters, digits and _ only";
    } else if (!directory) {
        data_case.problem = std::move(path) + " is not a directory: a data case is one";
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
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(cases_dir.c_str()), ::closedir);
    if (!directory) {
        // A missing directory means no data cases, and the compiled ones stand alone; other errors
        // become the returned text.
        if (errno == ENOENT) {
            cases.entries_.assign(compiled.begin(), compiled.end());
            return cases;
        }
        return "could not read the data cases in " + cases_dir.string() + ": " +
               platform::OsError(errno).describe();
    }
    // Names only: a case's files are read when it runs, so that listing many stays quick.
    struct Found {
        std::string name;
        bool directory;
    };
    std::vector<Found> found;
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        // Leaves out `.` and `..` along with hidden entries.
        if (name.starts_with('.')) continue;
        found.push_back({std::string(name), is_directory(directory.get(), *entry)});
    }
    if (errno != 0) {
        return "could not read the data cases in " + cases_dir.string() + ": " +
               platform::OsError(errno).describe();
    }
    // Sorted as names, small, before they become cases: case names are the directory names
    // behind one prefix and sort alike, unless a name had to be decoded.
    std::ranges::sort(found, {}, &Found::name);
    const std::string cases_text = cases_dir.string();
    cases.data_cases_.reserve(found.size());
    for (const Found& entry : found) {
        cases.data_cases_.push_back(case_of(cases_text, entry.name, entry.directory));
    }
    // Decoding can turn the order round: the byte FF sorts after a name starting with F0, but
    // becomes U+FFFD, whose first byte is EF, and then sorts before it.
    if (!std::ranges::is_sorted(cases.data_cases_, {}, &DataCase::name)) {
        std::ranges::sort(cases.data_cases_, {}, &DataCase::name);
    }

    // Both lists are in name order: one merge keeps the whole registry so.
    cases.entries_.reserve(compiled.size() + cases.data_cases_.size());
    auto compiled_entry = compiled.begin();
    for (DataCase& data_case : cases.data_cases_) {
        // With compiled `alpha` and `golden_b` and a directory `a`, `alpha` goes in here, then
        // `golden_a`, and `golden_b` with the insert after the loop.
        for (; compiled_entry != compiled.end() && compiled_entry->name < data_case.name;
             ++compiled_entry) {
            cases.entries_.push_back(*compiled_entry);
        }
        if (compiled_entry != compiled.end() && compiled_entry->name == data_case.name) {
            data_case.problem = data_case.directory + ": the compiled case " +
                                data_case.name + " has this name; give the directory another";
            // One entry stands for both: it keeps the compiled case's source position but runs the
            // data case, whose `problem` is now set. The compiled case itself is left out.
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
    // The binary search needs `data_cases_` sorted by name, as `discover` leaves it. It finds the
    // first name not below the one asked for, so equality is still checked.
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
