/*
 * Writes golden files and brings a directory tree to a wanted state, and tells whether a file
 * already holds a given value. A single file goes through Directory::replace_file and is then
 * recorded. For a tree, update_tree compares the existing entries with the wanted ones, removes
 * first and writes second, and reaches each entry through a Descent that opens one directory at a
 * time. The tree helpers return error text, which write_golden_tree turns into a failure of the
 * case.
 */
#include "snapshot/store/golden_files.hpp"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <variant>
#include <vector>

#include "golden/platform/file.hpp"
#include "golden/platform/utf8.hpp"
#include "golden/runner/failure.hpp"
#include "snapshot/compare/exit_code_text.hpp"
#include "snapshot/store/update_log.hpp"

namespace golden {
namespace {

using platform::Directory;
using platform::OsError;

// Splits at each slash, so `a/b/c` gives `a`, `b`, `c`, and a name without a slash gives itself.
// The result is never empty, which lets callers use back() unchecked.
std::vector<std::string> components_of(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', start)) {
        parts.push_back(relative.substr(start, slash - start));
        start = slash + 1;
    }
    parts.push_back(relative.substr(start));
    return parts;
}

// The directories from the top down to the parent of an entry, each opened in the one above.
class Descent {
public:
    explicit Descent(const Directory& top) : top_(top) {}

    // The reference may point into `opened_`, so a later enter() or leave() can invalidate it; ask
    // again after either.
    const Directory& deepest() const { return opened_.empty() ? top_ : opened_.back(); }
    std::size_t depth() const { return opened_.size(); }

    // Opens the next directory `name`; with `make`, whatever else stands there is removed and the
    // directory made. ENOENT without `make` means the path is gone.
    std::optional<std::string> enter(const std::string& name, bool make) {
        // There are three results: nothing on success, an empty text when the path is gone, and
        // otherwise the error's text. The empty text can come only from a call without `make`.
        const Directory& parent = deepest();
        auto child = parent.child(name, make);
        const auto* error = std::get_if<OsError>(&child);
        // ELOOP means a symbolic link stands at the name and ENOTDIR some other non-directory.
        // Either is removed from the parent itself, never entered, and the directory is then made
        // in its place with a second try.
        if (error != nullptr && make && (error->code() == ELOOP || error->code() == ENOTDIR)) {
            if (const auto failure = parent.remove(name)) return platform::describe(*failure);
            child = parent.child(name, true);
            error = std::get_if<OsError>(&child);
        }
        if (error != nullptr) {
            if (!make && error->code() == ENOENT) return "";
            return tree_error(make ? "could not create" : "could not open", parent.path() / name,
                              *error);
        }
        // Growing the vector may move its elements and leave `parent` dangling, so this comes
        // after the last use of `parent`.
        opened_.push_back(std::move(std::get<Directory>(child)));
        return std::nullopt;
    }

    // Closes the deepest directory, so that it can be removed from its parent.
    void leave() { opened_.pop_back(); }

private:
    const Directory& top_;
    std::vector<Directory> opened_;
};

// Removes `relative` and, going up, each directory it leaves empty that is not itself wanted.
std::optional<std::string> remove_unwanted(const Directory& top, const std::string& relative,
                                           const Tree& wanted) {
    // For `stale/deep/file` the descent opens `stale` and `stale/deep`, and `file` is removed from
    // the latter. The loop going up then tries `deep` inside `stale`, and after it `stale` inside
    // the top. The top itself is never removed.
    const std::vector<std::string> parts = components_of(relative);
    Descent descent(top);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // Opened without `make`, so a link or file found on the way is reported as an error and
        // not replaced during a removal.
        if (auto error = descent.enter(parts[i], false)) {
            // Gone already along with a directory above it.
            if (error->empty()) return std::nullopt;
            return error;
        }
    }
    if (const auto failure = descent.deepest().remove(parts.back())) {
        return platform::describe(*failure);
    }
    std::string parent = relative;
    for (std::size_t i = parts.size() - 1; i > 0; --i) {
        parent.resize(parent.rfind('/'));
        // The tree lists a directory by itself only when it is empty, so a match here means that
        // the path is wanted as an entry and must stay. A directory wanted merely for files below
        // it may go; write_entry makes it again.
        if (wanted.contains(parent)) break;
        // Closing the directory first also makes deepest() its parent, which is where the removal
        // has to happen.
        descent.leave();
        const auto removed = descent.deepest().remove_if_empty(parts[i - 1]);
        if (const auto* error = std::get_if<OsError>(&removed)) {
            return tree_error("could not remove", descent.deepest().path() / parts[i - 1], *error);
        }
        // A directory that still holds something keeps those above it from being empty too, so
        // there is no point in going on.
        if (!std::get<bool>(removed)) break;
    }
    return std::nullopt;
}

std::optional<std::string> write_entry(const Directory& top, const std::string& relative,
                                       const TreeEntry& entry) {
    const std::vector<std::string> parts = components_of(relative);
    Descent descent(top);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // With `make`, a link or file standing where a parent directory belongs is replaced by a
        // real directory, so the write stays below `top`.
        if (auto error = descent.enter(parts[i], true)) return error;
    }
    const Directory& parent = descent.deepest();
    const std::string& name = parts.back();
    // A failed status counts as nothing standing there; if the cause is a real fault, the write
    // below meets it and reports it.
    const auto status = parent.status_of(name);
    const auto* found = std::get_if<struct stat>(&status);
    const bool is_directory = found != nullptr && S_ISDIR(found->st_mode);
    const bool wants_directory = entry.kind == TreeEntry::Kind::empty_directory;
    // A directory stands where a file or link goes, or the reverse: it goes first.
    if (found != nullptr && is_directory != wants_directory) {
        if (const auto failure = parent.remove(name)) return platform::describe(*failure);
    }
    std::optional<OsError> error;
    switch (entry.kind) {
        case TreeEntry::Kind::file:
            error = parent.replace_file(name, entry.content);
            break;
        case TreeEntry::Kind::link:
            error = parent.replace_link(name, entry.content);
            break;
        case TreeEntry::Kind::empty_directory:
            // Opening with create set makes the directory; the handle is not needed and closes at
            // the end of the statement.
            if (auto made = parent.child(name, true); std::holds_alternative<OsError>(made)) {
                error = std::get<OsError>(made);
            }
            break;
        case TreeEntry::Kind::other:
            return tree_error("could not record", parent.path() / name,
                              "it is neither a file, a symbolic link nor a directory");
    }
    if (error) return tree_error("could not write", parent.path() / name, *error);
    return std::nullopt;
}

}  // namespace

std::string read_error(const std::filesystem::path& path, std::string_view description) {
    return "Failed to read " + path.string() + ": " + std::string(description);
}

// Makes the missing parents, then hands over to the overload for an open directory, which does the
// recording, so one write is recorded once.
void write_golden_file(const std::filesystem::path& path, std::string_view bytes,
                       runner::SourcePosition where) {
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    if (made) {
        runner::fail("Failed to write " + path.string() + ": " + OsError(made.value()).describe(),
                     where);
    }
    auto directory = Directory::open(path.parent_path());
    if (const auto* error = std::get_if<OsError>(&directory)) {
        runner::fail("Failed to write " + path.string() + ": " + error->describe(), where);
    }
    write_golden_file(std::get<Directory>(directory), path.filename().string(), bytes, where);
}

void write_golden_file(const Directory& directory, std::string_view name, std::string_view bytes,
                       runner::SourcePosition where) {
    const std::filesystem::path path = directory.path() / std::string(name);
    if (const auto error = directory.replace_file(name, bytes)) {
        runner::fail("Failed to write " + path.string() + ": " + error->describe(), where);
    }
    // Reached only after the replacement succeeded, so a failed write is not listed as an update.
    record_update(path);
}

std::variant<std::vector<std::string>, std::string> update_tree(const Directory& top,
                                                                const Tree& existing,
                                                                const Tree& wanted) {
    std::vector<std::string> changed;
    // Removals must come before writes. If `a` was a link and `a/new` is wanted, `a` is not a
    // wanted entry and gets removed; done after the writes, that would hit the new directory `a`.
    // A path is listed at most once, since this loop takes paths absent from `wanted` and the next
    // one those present in it.
    for (const auto& [relative, entry] : existing) {
        if (wanted.contains(relative)) continue;
        if (const auto failure = remove_unwanted(top, relative, wanted)) return *failure;
        changed.push_back(relative);
    }
    for (const auto& [relative, entry] : wanted) {
        const auto found = existing.find(relative);
        // An equal entry is skipped without touching the disk, so the file keeps its inode and
        // times.
        if (found != existing.end() && found->second == entry) continue;
        // An error stops the update where it is: earlier changes stay on disk, and the caller gets
        // the error instead of the list.
        if (const auto failure = write_entry(top, relative, entry)) return *failure;
        changed.push_back(relative);
    }
    return changed;
}


void write_golden_tree(const Directory& top, const Tree& existing, const Tree& wanted,
                       runner::SourcePosition where) {
    // Recording waits for the whole update to succeed.
    auto changed = update_tree(top, existing, wanted);
    if (const auto* error = std::get_if<std::string>(&changed)) {
        runner::fail("Failed to update " + top.path().string() + ": " + *error, where);
    }
    for (const std::string& relative : std::get<std::vector<std::string>>(changed)) {
        record_update(top.path() / relative);
    }
}

bool holds_exit_code(const std::filesystem::path& path, std::int32_t code) {
    const auto content = platform::read_regular_file(path);
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr || !platform::is_valid_utf8(*text)) return false;
    // Compares the parsed number, not the bytes, so any text that parse_exit_code reads as this
    // code counts as holding it. Invalid UTF-8 is turned away before parsing.
    const auto parsed = parse_exit_code(*text);
    return std::holds_alternative<std::int32_t>(parsed) && std::get<std::int32_t>(parsed) == code;
}

bool holds_bytes(const std::filesystem::path& path, std::string_view bytes) {
    const auto content = platform::read_regular_file(path);
    const auto* text = std::get_if<std::string>(&content);
    return text != nullptr && *text == bytes;
}

}  // namespace golden
