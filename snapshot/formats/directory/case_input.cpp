/*
 * Opens and lists a data case's directory, then reads and parses its files into one CaseInput.
 * File reads end in content_or_fail, which separates a file that does not exist from one that
 * cannot be read; only the former is returned to the caller. Other errors go to runner::fail with
 * the path in the message, so what is returned is complete.
 */
#include "snapshot/formats/directory/case_input.hpp"

#include <cerrno>
#include <utility>

#include "golden/platform/file.hpp"
#include "snapshot/store/golden_files.hpp"

namespace golden {

namespace fs = std::filesystem;
using runner::SourcePosition;

namespace {

// ENOENT alone counts as absent. Any other error must leave through runner::fail, as the last line
// takes the string without checking for it again.
std::optional<std::string> content_or_fail(std::variant<std::string, platform::ReadError> content,
                                           const fs::path& path, SourcePosition where) {
    if (const auto* error = std::get_if<platform::ReadError>(&content)) {
        if (error->code() == ENOENT) return std::nullopt;
        runner::fail(read_error(path, error->describe()), where);
    }
    return std::move(std::get<std::string>(content));
}

// Marked noreturn because its callers go on to std::get the value that an error would have kept
// from being there.
[[noreturn]] void fail_reading(const fs::path& path, const platform::OsError& error,
                               SourcePosition where) {
    runner::fail("Failed to read " + path.string() + ": " + error.describe(), where);
}

}  // namespace

platform::Directory opened_or_fail(const fs::path& path, SourcePosition where) {
    auto directory = platform::Directory::open(path);
    if (const auto* error = std::get_if<platform::OsError>(&directory)) {
        fail_reading(path, *error, where);
    }
    return std::move(std::get<platform::Directory>(directory));
}

std::optional<std::string> read_if_present(const platform::Directory& directory,
                                           std::string_view name, SourcePosition where) {
    // A string_view need not end with a NUL byte, which the C string passed below must.
    const std::string entry(name);
    return content_or_fail(platform::read_regular_file_at(directory.fd(), entry.c_str()),
                           directory.path() / entry, where);
}

// The directory is opened in the initializer list, so the listing below works on an open directory
// or is never reached.
CaseDirectory::CaseDirectory(const fs::path& path, SourcePosition where)
    : directory_(opened_or_fail(path, where)) {
    auto entries = directory_.entries();
    if (const auto* error = std::get_if<platform::OsError>(&entries)) {
        fail_reading(path, *error, where);
    }
    for (auto& entry : std::get<std::vector<platform::DirectoryEntry>>(entries)) {
        listed_.emplace(std::move(entry.name), entry.type);
    }
}

std::optional<std::string> CaseDirectory::read_if_present(const std::string& name,
                                                          SourcePosition where) const {
    const auto listed = listed_.find(name);
    // Answered from the listing, without a system call. A listed file that has vanished since
    // gives the same result through ENOENT.
    if (listed == listed_.end()) return std::nullopt;
    // Any type other than regular passes false and the read is still attempted.
    const bool regular = listed->second == platform::DirectoryEntry::Type::regular;
    return content_or_fail(platform::read_regular_file_at(directory_.fd(), name.c_str(), regular),
                           path() / name, where);
}

CaseInput read_case_input(const CaseDirectory& directory, SourcePosition where) {
    CaseInput input;
    const auto runs = directory.read_if_present("args", where);
    const fs::path args = directory.path() / "args";
    // Only a missing file fails here. An empty `args` is present and parses to one run without
    // arguments.
    if (!runs) runner::fail(args.string() + " is missing: a data case lists its runs there", where);
    input.runs = parsed_or_fail(parse_args(*runs), args, where);
    // Set even when there is no `stdin` file, in which case the standard input is empty; the path
    // alone does not prove that the file exists.
    input.input_file = directory.path() / "stdin";
    input.standard_input = directory.read_if_present("stdin", where).value_or("");
    // The optional files, each read into its place when it is there.
    const auto read_optional = [&](const char* name, auto parse, auto& into) {
        // When the file is missing, the member keeps the empty value it was constructed with.
        if (const auto text = directory.read_if_present(name, where)) {
            into = parsed_or_fail(parse(*text), directory.path() / name, where);
        }
    };
    // The first file with a problem ends the case, so a later one is not reported along with it.
    read_optional("env", parse_env, input.environment);
    read_optional("redactions", parse_redactions, input.redactions);
    read_optional("ignore", PathPatterns::parse, input.ignored);
    return input;
}

}  // namespace golden
