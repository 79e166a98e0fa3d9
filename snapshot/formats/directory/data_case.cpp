#include "snapshot/formats/directory/data_case.hpp"

#include <cerrno>
#include <utility>
#include <variant>
#include <vector>

#include "golden/platform/directory.hpp"
#include "golden/platform/file.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"
#include "snapshot/compare/exit_code_text.hpp"
#include "snapshot/compare/golden_diff.hpp"
#include "snapshot/compare/home_tree.hpp"
#include "snapshot/compare/masking.hpp"
#include "snapshot/formats/directory/case_files.hpp"
#include "snapshot/settings/golden_settings.hpp"
#include "snapshot/store/expected_files.hpp"
#include "snapshot/store/golden_files.hpp"
#include "snapshot/store/update_policy.hpp"
#include "snapshot/tool/shell_word.hpp"
#include "snapshot/tool/tool_run.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using runner::SourcePosition;

// The file's content, or nothing when it does not exist; any other error fails the case.
std::optional<std::string> read_if_present(const fs::path& path, SourcePosition where) {
    auto content = platform::read_regular_file(path);
    if (const auto* error = std::get_if<platform::ReadError>(&content)) {
        if (error->code() == ENOENT) return std::nullopt;
        runner::fail(read_error(path, error->describe()), where);
    }
    return std::move(std::get<std::string>(content));
}

template <typename Value>
Value parsed_or_fail(std::variant<Value, FileProblem> parsed, const fs::path& path,
                     SourcePosition where) {
    if (const auto* problem = std::get_if<FileProblem>(&parsed)) {
        runner::fail(path.string() + ":" + std::to_string(problem->line) + ": " + problem->problem,
                     where);
    }
    return std::move(std::get<Value>(parsed));
}

// What the case's files ask for.
struct CaseInput {
    std::vector<Arguments> runs;
    std::string standard_input;
    EnvironmentLines environment;
    std::vector<RedactionLine> redactions;
    fs::path input_file;  // where the standard input comes from
};

CaseInput read_input(const fs::path& directory, SourcePosition where) {
    CaseInput input;
    const fs::path args = directory / "args";
    const auto runs = read_if_present(args, where);
    if (!runs) runner::fail(args.string() + " is missing: a data case lists its runs there", where);
    input.runs = parsed_or_fail(parse_args(*runs), args, where);
    input.input_file = directory / "stdin";
    input.standard_input = read_if_present(input.input_file, where).value_or("");
    if (const auto env = read_if_present(directory / "env", where)) {
        input.environment = parsed_or_fail(parse_env(*env), directory / "env", where);
    }
    if (const auto redactions = read_if_present(directory / "redactions", where)) {
        input.redactions =
            parsed_or_fail(parse_redactions(*redactions), directory / "redactions", where);
    }
    return input;
}

std::string command_text(const ToolProfile& tool, const Arguments& arguments) {
    std::string text = tool.name;
    for (const std::string& argument : arguments) text += " " + shell_word(argument);
    return text;
}

platform::CapturedOutput run_step(const ToolProfile& tool, const fs::path& home,
                                  const Arguments& arguments, const CaseInput& input, bool main_run,
                                  SourcePosition where) {
    platform::Command command = tool_command(tool, home);
    for (const std::string& argument : arguments) command.arg(argument);
    command.environment_overrides.insert(command.environment_overrides.end(),
                                         input.environment.begin(), input.environment.end());
    if (main_run) command.standard_input = input.standard_input;
    std::optional<fs::path> input_file;
    if (main_run && !input.standard_input.empty()) input_file = input.input_file;
    return check_started(run_tool(command, input_file),
                         "failed to run " + command_text(tool, arguments), where);
}

platform::Directory opened(const fs::path& path, SourcePosition where) {
    auto directory = platform::Directory::open(path);
    if (const auto* error = std::get_if<platform::OsError>(&directory)) {
        runner::fail("Failed to read " + path.string() + ": " + error->describe(), where);
    }
    return std::move(std::get<platform::Directory>(directory));
}

// The case's `home/`, when it has one; a link there is not followed.
std::optional<platform::Directory> home_to_copy(const fs::path& directory, SourcePosition where) {
    const platform::Directory case_directory = opened(directory, where);
    auto home = case_directory.child("home", false);
    if (const auto* error = std::get_if<platform::OsError>(&home)) {
        if (error->code() == ENOENT) return std::nullopt;
        runner::fail("could not copy " + (directory / "home").string() + ": " +
                         (error->code() == ELOOP ? "it is a symbolic link, which is not followed"
                                                 : error->describe()),
                     where);
    }
    return std::move(std::get<platform::Directory>(home));
}

Tree masked(Tree tree, const Masking& masking, const fs::path& redactions, SourcePosition where) {
    for (auto& [path, entry] : tree) {
        entry.content = parsed_or_fail(masking.apply(entry.content), redactions, where);
    }
    return tree;
}

// The comparison of the main run with the expectations: what differs, one line each, and with
// GOLDEN_DIFF what a person needs to judge it.
class Judgement {
public:
    Judgement(ExpectedFiles& files, const platform::CapturedOutput& run, SourcePosition where)
        : files_(files), expected_(files.path()), run_(run), where_(where) {}

    const fs::path& expected() const { return expected_; }
    ExpectedFiles& files() const { return files_; }
    SourcePosition where() const { return where_; }

    // Whether update mode takes the run's outcome for an expectation that differs from it; why it
    // does not, when it cannot, is noted once for the whole of `expected/`.
    bool takes_update() {
        const UpdateDecision decision = decide_update([] { return false; }, run_);
        if (decision.action == UpdateDecision::Action::refuse && !refusal_noted_) {
            note_not_updated(expected_, decision.reason);
            refusal_noted_ = true;
        }
        return decision.action == UpdateDecision::Action::write;
    }

    void differs(const std::string& line, runner::Mismatch mismatch) {
        lines_ += "  " + line + "\n";
        mismatches_.push_back(std::move(mismatch));
    }

    // What the readable diff adds, each piece after an empty line; made only when it is shown.
    template <typename Text>
    void explain(Text text) {
        if (settings().diff) explanations_ += "\n" + text();
    }

    void write(std::string_view name, std::string_view bytes) const {
        write_golden_file(files_.directory(where_), name, bytes, where_);
    }

    void conclude(std::string_view case_name) {
        if (lines_.empty()) return;
        if (!explanations_.empty()) runner::print_out(explanations_);
        std::string message = std::string(case_name) + " differs from " + expected_.string() +
                              ":\n" + lines_;
        if (!settings().diff) {
            message += "GOLDEN_DIFF=1 shows the differences; GOLDEN_UPDATE=1 takes this run as "
                       "the expected one";
        } else {
            message.pop_back();
        }
        runner::fail(std::move(message), std::move(mismatches_), where_);
    }

private:
    ExpectedFiles& files_;
    fs::path expected_;
    const platform::CapturedOutput& run_;
    SourcePosition where_;
    bool refusal_noted_ = false;
    std::string lines_;
    std::vector<runner::Mismatch> mismatches_;
    std::string explanations_;
};

std::string file_diff(std::string_view label, const fs::path& path, std::string_view expected,
                      std::string_view actual) {
    return std::string(label) + ": " + path.string() + "\n--- expected\n+++ actual\n" +
           line_diff(expected, actual, runner::colour_in_case_output());
}

void judge_exit_code(Judgement& judgement, const platform::CapturedOutput& output,
                     SourcePosition where) {
    const fs::path path = judgement.expected() / "exitcode";
    const std::int32_t actual = exit_code_of(output.status);
    const auto text = read_if_present(path, where);
    std::optional<std::int32_t> expected;
    if (text) {
        const auto parsed = parse_exit_code(*text);
        if (const auto* code = std::get_if<std::int32_t>(&parsed)) expected = *code;
    }
    if (expected == actual) return;
    const std::string actual_text = std::to_string(actual);
    if (judgement.takes_update()) return judgement.write("exitcode", actual_text + "\n");
    runner::Mismatch mismatch =
        runner::Mismatch::of("exitcode", path.string(), text.value_or(""), actual_text + "\n");
    std::string ended;
    if (const auto signal = output.status.signal()) {
        ended = "the tool was ended by signal " + signal_text(*signal) + "\n";
    }
    if (expected) {
        const std::string expected_text = std::to_string(*expected);
        judgement.differs("exitcode: expected " + expected_text + ", got " + actual_text,
                          std::move(mismatch));
        judgement.explain([&] {
            return "exitcode: " + path.string() + "\n-" + expected_text + "\n+" + actual_text +
                   "\n" + ended;
        });
        return;
    }
    const std::string problem =
        "exitcode: " + path.string() + (text ? " holds no exit code" : " is missing");
    judgement.differs(problem + " (the run gave " + actual_text + ")", std::move(mismatch));
    judgement.explain([&] { return problem + "\n" + ended; });
}

void judge_stream(Judgement& judgement, std::string_view label, std::string_view bytes,
                  bool cut_off, const Masking& masking, SourcePosition where) {
    const fs::path path = judgement.expected() / label;
    if (cut_off) {
        (void)judgement.takes_update();
        judgement.differs(std::string(label) +
                              ": cut off after the grace period, so it was not compared",
                          runner::Mismatch::of(std::string(label), path.string(), {}, bytes));
        return;
    }
    std::string actual = parsed_or_fail(
        masking.apply(bytes), judgement.expected().parent_path() / "redactions", where);
    auto expected = read_if_present(path, where);
    if (expected == actual) return;
    if (judgement.takes_update()) return judgement.write(label, actual);
    judgement.explain([&] { return file_diff(label, path, expected.value_or(""), actual); });
    const std::string line =
        std::string(label) + (expected ? " differs" : ": " + path.string() + " is missing");
    judgement.differs(line, runner::Mismatch::of(std::string(label), path.string(),
                                                 expected.value_or(""), actual));
}

std::string entry_text(const TreeEntry& entry) {
    switch (entry.kind) {
        case TreeEntry::Kind::file:
            return entry.content;
        case TreeEntry::Kind::link:
            return "symbolic link to " + entry.content + "\n";
        case TreeEntry::Kind::empty_directory:
            return "empty directory\n";
        case TreeEntry::Kind::other:
            break;
    }
    return "neither a file, a symbolic link nor a directory\n";
}

void judge_home(Judgement& judgement, const platform::Directory& home, const Masking& masking,
                SourcePosition where) {
    const fs::path path = judgement.expected() / "home";
    auto actual_read = read_tree(home);
    if (const auto* error = std::get_if<std::string>(&actual_read)) runner::fail(*error, where);
    const Tree actual = masked(std::move(std::get<Tree>(actual_read)), masking,
                               judgement.expected().parent_path() / "redactions", where);
    Tree expected;
    if (const platform::Directory* top = judgement.files().home(false, where)) {
        auto expected_read = read_tree(*top);
        if (const auto* error = std::get_if<std::string>(&expected_read)) {
            runner::fail(*error, where);
        }
        expected = std::move(std::get<Tree>(expected_read));
    }
    const auto differences = compare_trees(expected, actual);
    if (differences.empty()) return;
    if (judgement.takes_update()) {
        return write_golden_tree(*judgement.files().home(true, where), expected, actual, where);
    }
    // What is missing or added, as one list; what differs, a diff each.
    std::string listed;
    std::vector<const std::string*> differing;
    for (const TreeDifference& difference : differences) {
        const std::string name = "home/" + difference.path;
        const auto side = [&difference](const Tree& tree) {
            const auto found = tree.find(difference.path);
            return found != tree.end() ? entry_text(found->second) : std::string();
        };
        runner::Mismatch mismatch =
            runner::Mismatch::of(name, (path / difference.path).string(), side(expected),
                                 side(actual));
        switch (difference.kind) {
            case TreeDifference::Kind::missing:
                judgement.differs(name + " is missing", std::move(mismatch));
                listed += "  missing: " + difference.path + "\n";
                break;
            case TreeDifference::Kind::added:
                // Version control keeps no empty directory: a checkout may have lost it.
                judgement.differs(name + " was not expected" +
                                  (actual.at(difference.path).kind ==
                                           TreeEntry::Kind::empty_directory
                                       ? " (an empty directory: git keeps none, so a checkout "
                                         "drops it from the expectations)"
                                       : ""),
                                  std::move(mismatch));
                listed += "  not expected: " + difference.path + "\n";
                break;
            case TreeDifference::Kind::differs:
                judgement.differs(name + " differs", std::move(mismatch));
                differing.push_back(&difference.path);
                break;
        }
    }
    if (!listed.empty()) judgement.explain([&] { return "home: " + path.string() + "\n" + listed; });
    if (differing.empty()) return;
    judgement.explain([&] {
        std::string diffs;
        for (const std::string* relative : differing) {
            if (!diffs.empty()) diffs += "\n";
            diffs += file_diff("home/" + *relative, path / *relative,
                               entry_text(expected.at(*relative)), entry_text(actual.at(*relative)));
        }
        return diffs;
    });
}

}  // namespace

void run_data_case(const DataCase& data_case) {
    const SourcePosition where{data_case.source_file, 1, 1};
    if (data_case.problem) runner::fail(*data_case.problem, where);
    const ToolProfile& tool = *data_case.tool;
    const fs::path directory = data_case.directory;
    const CaseInput input = read_input(directory, where);
    ExpectedFiles expected(directory, where);
    const auto home = tool.make_home();
    const platform::Directory home_directory = opened(home.path(), where);
    if (const auto case_home = home_to_copy(directory, where)) {
        if (const auto error = copy_tree(*case_home, home_directory)) runner::fail(*error, where);
    }
    const Masking masking = parsed_or_fail(
        Masking::create(home.path().string(), settings().project_root.string(), input.redactions),
        directory / "redactions", where);

    const std::size_t runs = input.runs.size();
    for (std::size_t run = 0; run + 1 < runs; ++run) {
        const auto output = run_step(tool, home.path(), input.runs[run], input, false, where);
        // What the main run then does proves nothing: its home is not the one the case describes.
        if (const auto reason = not_recordable(output)) {
            const std::string which = "run " + std::to_string(run + 1) + " of " +
                                      std::to_string(runs) + " (" +
                                      command_text(tool, input.runs[run]) + ")";
            if (settings().update) note_not_updated(expected.path(), which + ": " + *reason);
            runner::fail(which + " could not prepare the case: " + *reason, where);
        }
    }
    const platform::CapturedOutput output =
        run_step(tool, home.path(), input.runs.back(), input, true, where);

    Judgement judgement(expected, output, where);
    judge_exit_code(judgement, output, where);
    judge_stream(judgement, "stdout", output.standard_output, output.standard_output_cut_off,
                 masking, where);
    judge_stream(judgement, "stderr", output.standard_error, output.standard_error_cut_off,
                 masking, where);
    judge_home(judgement, home_directory, masking, where);
    judgement.conclude(data_case.name);
}

}  // namespace golden
