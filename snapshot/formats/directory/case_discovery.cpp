#include "snapshot/formats/directory/case_discovery.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <thread>

#include "golden/platform/directory.hpp"
#include "golden/platform/utf8.hpp"
#include "snapshot/formats/directory/case_requirements.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using platform::Directory;
using platform::DirectoryEntry;

bool is_case_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// What the entry of the open directory is, following a symbolic link: a directory (0), something
// else (ENOTDIR) or what kept it from being looked at (a link to nothing, a loop of links).
int directory_or_error(const Directory& directory, const DirectoryEntry& entry) {
    if (entry.type == DirectoryEntry::Type::directory) return 0;
    if (entry.type != DirectoryEntry::Type::link && entry.type != DirectoryEntry::Type::unknown) {
        return ENOTDIR;
    }
    struct stat info {};
    if (::fstatat(directory.fd(), entry.name.c_str(), &info, 0) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// A name as the console may show it: whatever could move the cursor, ring, recolour or fail to
// decode is written as an escape, and a backslash as two, so that no two names look alike.
std::string visible_name(std::string_view bytes) {
    std::string shown;
    std::size_t at = 0;
    const auto escape = [&shown](unsigned char byte) {
        static constexpr char digits[] = "0123456789abcdef";
        switch (byte) {
            case '\n': shown += "\\n"; return;
            case '\t': shown += "\\t"; return;
            case '\r': shown += "\\r"; return;
            default: break;
        }
        shown += "\\x";
        shown += digits[byte >> 4];
        shown += digits[byte & 0xF];
    };
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = platform::utf8_sequence_length(bytes.substr(at));
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            escape(byte);
            ++at;
        } else if (byte == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0) {
            // U+0080 to U+009F: controls too, in their encoded form.
            escape(byte);
            escape(static_cast<unsigned char>(bytes[at + 1]));
            at += 2;
        } else if (byte == '\\') {
            shown += "\\\\";
            ++at;
        } else {
            shown.append(bytes.substr(at, length));
            at += length;
        }
    }
    return shown;
}

// A directory entry of the cases directory, as discovery first sees it.
struct Found {
    std::string name;
    int kind;                  // directory_or_error's answer
    bool may_require = false;  // whether it may hold a `requires`
};

// Marks the case directories that may hold a `requires`. Most hold none, and telling so costs one
// look each, relative to the open directory; a root may hold thousands, so the processors share
// the looks. A helper the system refuses leaves its share to the others.
void look_for_requires(const Directory& directory, std::vector<Found>& found) {
    constexpr std::size_t share = 512;
    std::atomic<std::size_t> next_share{0};
    const auto look = [&] {
        for (std::size_t begin; (begin = next_share.fetch_add(share)) < found.size();) {
            for (std::size_t at = begin; at < std::min(begin + share, found.size()); ++at) {
                Found& entry = found[at];
                if (entry.kind != 0 || !is_case_name(entry.name)) continue;
                struct stat info {};
                const std::string relative = entry.name + "/requires";
                entry.may_require = ::fstatat(directory.fd(), relative.c_str(), &info, 0) == 0 ||
                                    errno != ENOENT;
            }
        }
    };
    const std::size_t shares = (found.size() + share - 1) / share;
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t helpers = shares > 1 ? std::min(shares, processors) - 1 : 0;
    std::vector<std::jthread> looking;
    try {
        for (std::size_t i = 0; i < helpers; ++i) looking.emplace_back(look);
    } catch (const std::system_error&) {
    }
    look();
}

struct Place {
    std::string_view path;     // the cases directory's path
    std::string_view sources;  // its path from the project root, with a slash at the end
};

DataCase case_of(const ToolProfile& tool, const Place& cases, const Found& found,
                 RequirementsChecker& requirements) {
    const std::string_view directory_name = found.name;
    const int kind = found.kind;
    const std::string shown = visible_name(directory_name);
    const auto path = [&] { return std::string(cases.path) + "/" + shown; };
    DataCase data_case{&tool,
                       "golden_" + shown,
                       std::string(cases.path) + "/" + std::string(directory_name),
                       std::string(cases.sources) + shown + "/args",
                       std::nullopt,
                       std::nullopt};
    if (!is_case_name(directory_name)) {
        data_case.problem =
            path() + ": a data case's name is lower-case letters, digits and _ only";
    } else if (kind == ENOTDIR) {
        data_case.problem = path() + " is not a directory: a data case is one";
    } else if (kind != 0) {
        data_case.problem = path() + " could not be read: " +
                            platform::OsError(kind).describe() + "; a data case is a directory";
    } else if (found.may_require) {
        RequirementsCheck check = requirements.check(data_case.directory);
        data_case.problem = std::move(check.problem);
        data_case.unmet_requirement = std::move(check.unmet);
    }
    return data_case;
}

runner::RegistryEntry entry_of(const DataCase& data_case) {
    return runner::RegistryEntry{
        .name = data_case.name,
        .ignored = data_case.unmet_requirement.has_value(),
        .ignore_message = data_case.unmet_requirement,
        .source_file = data_case.source_file,
        .start_line = 1,
        .start_column = 1,
        .end_line = 1,
        .end_column = 1,
        .kind = runner::EntryKind::integration_test,
        .function = runner::CaseFunction::bound<run_data_case>(data_case),
    };
}

}  // namespace

std::variant<SuiteCases, std::string> SuiteCases::discover(runner::Registry compiled,
                                                           const ToolProfile& tool,
                                                           const fs::path& cases_dir) {
    SuiteCases cases;
    const auto unreadable = [&](const platform::OsError& error) {
        return "could not read the data cases in " + cases_dir.string() + ": " + error.describe();
    };
    auto opened = Directory::open(cases_dir);
    if (const auto* error = std::get_if<platform::OsError>(&opened)) {
        if (error->code() != ENOENT) return unreadable(*error);
        cases.entries_.assign(compiled.begin(), compiled.end());
        return cases;
    }
    const Directory& directory = std::get<Directory>(opened);
    auto listed = directory.entries();
    if (const auto* error = std::get_if<platform::OsError>(&listed)) return unreadable(*error);
    // Names and `requires` only: the rest of a case's files is read when it runs, so that listing
    // many stays quick.
    std::vector<Found> found;
    for (DirectoryEntry& entry : std::get<std::vector<DirectoryEntry>>(listed)) {
        if (entry.name.starts_with('.')) continue;
        const int kind = directory_or_error(directory, entry);
        found.push_back({std::move(entry.name), kind});
    }
    // Sorted as names, small, before they become cases: case names are the directory names
    // behind one prefix and sort alike, unless a name had to be decoded.
    std::ranges::sort(found, {}, &Found::name);
    look_for_requires(directory, found);
    const std::string cases_text = cases_dir.string();
    cases.data_cases_.reserve(found.size());
    const char* search_path = std::getenv("PATH");
    RequirementsChecker requirements(search_path != nullptr ? search_path : "");
    const std::string sources = (tool.golden_directory / "cases").generic_string() + "/";
    const Place place{cases_text, sources};
    for (const Found& entry : found) {
        cases.data_cases_.push_back(case_of(tool, place, entry, requirements));
    }
    if (!std::ranges::is_sorted(cases.data_cases_, {}, &DataCase::name)) {
        std::ranges::sort(cases.data_cases_, {}, &DataCase::name);
    }

    // Both lists are in name order: one merge keeps the whole registry so.
    cases.entries_.reserve(compiled.size() + cases.data_cases_.size());
    auto compiled_entry = compiled.begin();
    for (DataCase& data_case : cases.data_cases_) {
        for (; compiled_entry != compiled.end() && compiled_entry->name < data_case.name;
             ++compiled_entry) {
            cases.entries_.push_back(*compiled_entry);
        }
        if (compiled_entry != compiled.end() && compiled_entry->name == data_case.name) {
            data_case.problem = cases_text + "/" + data_case.name.substr(7) + ": the compiled case " +
                                data_case.name + " has this name; give the directory another";
            runner::RegistryEntry clash = *compiled_entry++;
            clash.function = runner::CaseFunction::bound<run_data_case>(data_case);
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

}  // namespace golden
