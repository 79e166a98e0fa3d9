#include "snapshot/formats/directory/case_input.hpp"

#include <cerrno>
#include <utility>

#include "golden/platform/file.hpp"
#include "snapshot/store/golden_files.hpp"

namespace golden {

namespace fs = std::filesystem;
using runner::SourcePosition;

std::optional<std::string> read_if_present(const fs::path& path, SourcePosition where) {
    auto content = platform::read_regular_file(path);
    if (const auto* error = std::get_if<platform::ReadError>(&content)) {
        if (error->code() == ENOENT) return std::nullopt;
        runner::fail(read_error(path, error->describe()), where);
    }
    return std::move(std::get<std::string>(content));
}

CaseInput read_case_input(const fs::path& directory, SourcePosition where) {
    CaseInput input;
    const fs::path args = directory / "args";
    const auto runs = read_if_present(args, where);
    if (!runs) runner::fail(args.string() + " is missing: a data case lists its runs there", where);
    input.runs = parsed_or_fail(parse_args(*runs), args, where);
    input.input_file = directory / "stdin";
    input.standard_input = read_if_present(input.input_file, where).value_or("");
    // The optional files, each read into its place when it is there.
    const auto read_optional = [&](const char* name, auto parse, auto& into) {
        const fs::path path = directory / name;
        if (const auto text = read_if_present(path, where)) {
            into = parsed_or_fail(parse(*text), path, where);
        }
    };
    read_optional("env", parse_env, input.environment);
    read_optional("redactions", parse_redactions, input.redactions);
    read_optional("ignore", PathPatterns::parse, input.ignored);
    return input;
}

}  // namespace golden
