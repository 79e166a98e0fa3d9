/*
 * Runs a data case in a home of its own and holds its last run against the stored expectations.
 * `run_data_case` fills the home, records its tree, does the runs in order, then passes one
 * `Judgement` and one `CaseMasking` through the judging functions. Each of these returns on a
 * match, writes the new expectation in update mode, or records a difference, and `conclude` then
 * fails the case once with all that was recorded. The first tree must be read after the home is
 * filled and before the first run, since the changes are worked out from it.
 */
#include "snapshot/formats/directory/data_case.hpp"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "golden/platform/directory.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"
#include "snapshot/compare/exit_code_text.hpp"
#include "snapshot/compare/golden_diff.hpp"
#include "snapshot/compare/home_change.hpp"
#include "snapshot/compare/home_tree.hpp"
#include "snapshot/compare/masking.hpp"
#include "snapshot/formats/directory/case_files.hpp"
#include "snapshot/formats/directory/case_input.hpp"
#include "snapshot/settings/golden_settings.hpp"
#include "snapshot/store/expected_files.hpp"
#include "snapshot/store/golden_files.hpp"
#include "snapshot/store/stored_tree.hpp"
#include "snapshot/store/update_log.hpp"
#include "snapshot/store/update_policy.hpp"
#include "snapshot/tool/shell_word.hpp"
#include "snapshot/tool/tool_run.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using runner::SourcePosition;

// For messages: the arguments appear as the case wrote them, with `[HOME]` and `[ROOT]` left in
// place.
std::string command_text(const ToolProfile& tool, const Arguments& arguments) {
    std::string text = tool.name;
    for (const std::string& argument : arguments) text += " " + shell_word(argument);
    return text;
}

// The paths that `[HOME]` and `[ROOT]` stand for in a case's arguments and variables.
struct Placeholders {
    std::string home;
    std::string root;

    // `text` with each placeholder replaced, in one pass, so that a path holding the other's
    // name is taken as it stands.
    std::string applied(std::string_view text) const {
        std::string result;
        // With `/h` as the home, `a[HOME]/[x]` becomes `a/h/[x]`: the placeholder is skipped
        // whole, while any other bracket is copied alone and the scan goes on just after it.
        // Inserted paths are never scanned.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t found = text.find('[', at);
            // When no bracket is left, `found` is `npos`, the count is larger than what remains,
            // and `substr` takes the rest of the text.
            result.append(text.substr(at, found - at));
            if (found == std::string_view::npos) break;
            const std::string_view rest = text.substr(found);
            if (rest.starts_with("[HOME]")) {
                result += home;
                at = found + 6;
            } else if (rest.starts_with("[ROOT]")) {
                result += root;
                at = found + 6;
            } else {
                result += '[';
                at = found + 1;
            }
        }
        return result;
    }
};

// What every run of the case shares: the tool in the home, with the suite's environment less the
// variables that instruct the runner, the profile's variables, then the case's own.
platform::Command base_command(const ToolProfile& tool, const fs::path& home,
                               const CaseInput& input, const Placeholders& placeholders) {
    platform::Command command = tool_command(tool, home);
    // A relative path names the program from where the suite started, not from the home.
    if (command.program.find('/') != std::string::npos && fs::path(command.program).is_relative()) {
        command.program = fs::absolute(command.program).string();
    }
    command.working_directory = home.string();
    command.removed_variables = settings().runner_variables;
    // The inherited one names where the suite started.
    command.environment_overrides.insert(command.environment_overrides.begin(),
                                         {"PWD", home.string()});
    // The lines apply in order, so a later line for the same name replaces the value an earlier
    // one set. A case can replace the `PWD` set above in the same way.
    for (const EnvironmentLine& line : input.environment) {
        // Dropped for both kinds of line: a new value must not stand beside the profile's, and a
        // variable the case unsets must not come back through an override.
        std::erase_if(command.environment_overrides,
                      [&line](const auto& set) { return set.first == line.name; });
        if (line.value) {
            command.environment_overrides.emplace_back(line.name, placeholders.applied(*line.value));
        } else {
            command.removed_variables.push_back(line.name);
        }
    }
    return command;
}

// `command` is taken by value, so the arguments and input added here do not reach the next run.
// `main_input` is null for the runs that prepare the home, which are given no input here.
platform::CapturedOutput run_step(const ToolProfile& tool, platform::Command command,
                                  const Arguments& arguments, const Placeholders& placeholders,
                                  const CaseInput* main_input, SourcePosition where) {
    for (const std::string& argument : arguments) command.arg(placeholders.applied(argument));
    std::optional<fs::path> input_file;
    if (main_input != nullptr) {
        command.standard_input = main_input->standard_input;
        // The input file is passed on only when there is input to give; an empty one counts as
        // none.
        if (!main_input->standard_input.empty()) input_file = main_input->input_file;
    }
    return check_started(run_tool(command, input_file),
                         "failed to run " + command_text(tool, arguments), where);
}

// The case's `home/`, when it has one; a link there is not followed.
std::optional<platform::Directory> home_to_copy(const CaseDirectory& case_directory,
                                                SourcePosition where) {
    if (!case_directory.holds("home")) return std::nullopt;
    auto home = case_directory.directory().child("home", false);
    if (const auto* error = std::get_if<platform::OsError>(&home)) {
        // A `home` that is gone by the time it is opened counts as a case without one.
        if (error->code() == ENOENT) return std::nullopt;
        runner::fail("could not copy " + (case_directory.path() / "home").string() + ": " +
                         (error->code() == ELOOP ? "it is a symbolic link, which is not followed"
                                                 : error->describe()),
                     where);
    }
    return std::move(std::get<platform::Directory>(home));
}

// Relies on `fail` not returning, since the next statement takes the tree out of the variant.
Tree tree_or_fail(const platform::Directory& top, const PathPatterns* ignored,
                  SourcePosition where) {
    auto read = read_tree(top, ignored);
    if (const auto* error = std::get_if<std::string>(&read)) runner::fail(*error, where);
    return std::move(std::get<Tree>(read));
}

// The masking of the case, keeping track of the redactions that matched.
class CaseMasking {
public:
    CaseMasking(Masking masking, fs::path redactions_file, SourcePosition where)
        : masking_(std::move(masking)),
          matched_(masking_.redaction_count()),
          file_(std::move(redactions_file)),
          where_(where) {}

    // Each call adds its matches to `matched_`, so after all the judging it tells which redactions
    // matched anywhere in the case.
    std::string apply(std::string_view bytes) {
        return parsed_or_fail(masking_.apply(bytes, &matched_), file_, where_);
    }

    // For a symbolic link the content is its target, so a link into the temporary home is masked
    // as well. The entry's path is not part of this and stays as it is.
    TreeEntry apply(TreeEntry entry) {
        entry.content = apply(entry.content);
        return entry;
    }

    // "note: redactions:LINE: [TOKEN] PATTERN matched nothing", for each of them.
    std::string unmatched_notes(const std::vector<RedactionLine>& redactions) const {
        std::string notes;
        for (std::size_t i = 0; i < redactions.size(); ++i) {
            if (matched_[i]) continue;
            notes += "note: " + file_.string() + ":" + std::to_string(i + 1) + ": " +
                     redactions[i].token + " " + redactions[i].pattern + " matched nothing\n";
        }
        return notes;
    }

private:
    // Declared before `matched_`, whose size is taken from it: members are initialised in the
    // order of declaration, not in that of the constructor's list.
    Masking masking_;
    std::vector<bool> matched_;
    fs::path file_;
    SourcePosition where_;
};

// The comparison of the main run with the expectations: what differs, one line each and a diff
// each, and with GOLDEN_DIFF what else a person needs to judge it.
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
        // Judges ask this once they have found something that does not hold, so a case that
        // matches never gets here. Any answer but `write`, a refusal included, gives false, and
        // the judge goes on to record the difference.
        const UpdateDecision decision = decide_update([] { return false; }, run_);
        if (decision.action == UpdateDecision::Action::refuse && !refusal_noted_) {
            note_not_updated(expected_, decision.reason);
            refusal_noted_ = true;
        }
        return decision.action == UpdateDecision::Action::write;
    }

    // Only a line recorded here makes the case fail: `conclude` looks at `lines_`, so an
    // explanation without one would never be shown.
    void differs(const std::string& line, runner::Mismatch mismatch) {
        lines_ += "  " + line + "\n";
        mismatches_.push_back(std::move(mismatch));
    }

    // What shows the difference, after an empty line.
    void explain(const std::string& text) { explanations_ += "\n" + text; }

    // The expected file `name`, or nothing when there is none.
    std::optional<std::string> read(std::string_view name) const {
        // Null while the case has no `expected/`; each file in it then reads as missing.
        const platform::Directory* existing = files_.existing();
        return existing != nullptr ? read_if_present(*existing, name, where_) : std::nullopt;
    }

    void write(std::string_view name, std::string_view bytes) const {
        write_golden_file(files_.directory(where_), name, bytes, where_);
    }

    // `extra` is what GOLDEN_DIFF adds, asked for only when the case fails.
    template <typename Extra>
    void conclude(std::string_view case_name, Extra extra) {
        // Nothing was recorded, so the case passes. In update mode this is also the way out when
        // each difference was written.
        if (lines_.empty()) return;
        // The explanations are printed, while the failure message holds just the short lines, so
        // that it stays readable when the diffs are long.
        std::string shown = explanations_;
        if (settings().diff) shown += "\n" + extra();
        runner::print_out(shown);
        std::string message = std::string(case_name) + " differs from " + expected_.string() +
                              ":\n" + lines_;
        if (!settings().diff) {
            message += "GOLDEN_DIFF=1 also shows the runs, the tool's standard error and what "
                       "ended it; GOLDEN_UPDATE=1 takes this run as the expected one";
        } else {
            // Without the hint the message would end in the newline of its last line; there is at
            // least one line here.
            message.pop_back();
        }
        // The mismatches are moved out, so this is the last use of the object.
        runner::fail(std::move(message), std::move(mismatches_), where_);
    }

private:
    // The files and the run are held by reference and must outlive this object; `run_data_case`
    // declares both before it.
    ExpectedFiles& files_;
    fs::path expected_;
    const platform::CapturedOutput& run_;
    SourcePosition where_;
    bool refusal_noted_ = false;
    std::string lines_;
    std::vector<runner::Mismatch> mismatches_;
    std::string explanations_;
};

// Callers pass an empty `expected` when the stored file is missing, so the diff then has the whole
// actual text to show.
std::string file_diff(std::string_view label, const fs::path& path, std::string_view expected,
                      std::string_view actual) {
    return std::string(label) + ": " + path.string() + "\n--- expected\n+++ actual\n" +
           line_diff(expected, actual, runner::colour_in_case_output());
}

// Compares numbers rather than text, so the layout of the stored file matters only as far as
// `parse_exit_code` cares. Text that does not parse is handled like a missing file until the
// message is built, where the two are told apart.
void judge_exit_code(Judgement& judgement, const platform::CapturedOutput& output) {
    const fs::path path = judgement.expected() / "exitcode";
    const std::int32_t actual = exit_code_of(output.status);
    const auto text = judgement.read("exitcode");
    std::optional<std::int32_t> expected;
    if (text) {
        const auto parsed = parse_exit_code(*text);
        if (const auto* code = std::get_if<std::int32_t>(&parsed)) expected = *code;
    }
    // An empty optional equals no number, so a missing or unparsable file is a difference even
    // when the run gave 0.
    if (expected == actual) return;
    const std::string actual_text = std::to_string(actual);
    if (judgement.takes_update()) return judgement.write("exitcode", actual_text + "\n");
    runner::Mismatch mismatch =
        runner::Mismatch::of("exitcode", path.string(), text.value_or(""), actual_text + "\n");
    // With 0 stored and 3 returned, the line reads `exitcode: expected 0, got 3` and the
    // explanation shows `-0` above `+3`.
    if (expected) {
        const std::string expected_text = std::to_string(*expected);
        judgement.differs("exitcode: expected " + expected_text + ", got " + actual_text,
                          std::move(mismatch));
        judgement.explain("exitcode: " + path.string() + "\n-" + expected_text + "\n+" +
                          actual_text + "\n");
        return;
    }
    const std::string problem =
        "exitcode: " + path.string() + (text ? " holds no exit code" : " is missing");
    judgement.differs(problem + " (the run gave " + actual_text + ")", std::move(mismatch));
    judgement.explain(problem + "\n");
}

// The stored stream is already in masked form, so only the run's bytes are masked. An update
// writes that same masked text, which lets a later run in another temporary home match it.
void judge_stream(Judgement& judgement, std::string_view label, std::string_view bytes,
                  bool cut_off, CaseMasking& masking) {
    const fs::path path = judgement.expected() / label;
    // The update decision is asked for just for the note it may leave; its answer is dropped,
    // because partial output must not become an expectation. The bytes go into the mismatch
    // unmasked.
    if (cut_off) {
        (void)judgement.takes_update();
        judgement.differs(std::string(label) +
                              ": cut off after the grace period, so it was not compared",
                          runner::Mismatch::of(std::string(label), path.string(), {}, bytes));
        return;
    }
    const std::string actual = masking.apply(bytes);
    const auto expected = judgement.read(label);
    // A missing file is not the same as an empty one: a stream that stays silent still needs its
    // empty file under `expected/`.
    if (expected == actual) return;
    if (judgement.takes_update()) return judgement.write(label, actual);
    judgement.explain(file_diff(label, path, expected.value_or(""), actual));
    const std::string line =
        std::string(label) + (expected ? " differs" : ": " + path.string() + " is missing");
    judgement.differs(line, runner::Mismatch::of(std::string(label), path.string(),
                                                 expected.value_or(""), actual));
}

// Gives each kind of entry a text, so that a file replaced by a link, for instance, can be shown
// as an ordinary diff.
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

// The home as the case set it up and as the runs left it, read without what the case ignores.
struct HomeStates {
    // Both are references: the trees must live as long as the judging that uses them.
    const Tree& before;
    const Tree& after;
};

// What the runs did to the home against what `expected/home` says, both masked. An entry the
// expectations name that the runs left as set up is compared as it is; an entry the runs changed
// that they do not name is compared with what it was.
void judge_changed(Judgement& judgement, const HomeStates& home, const HomeChange& change,
                   const PathPatterns& ignored, CaseMasking& masking, SourcePosition where) {
    const fs::path path = judgement.expected() / "home";
    Tree actual;
    for (const auto& [relative, entry] : change.changed) {
        TreeEntry masked = masking.apply(entry);
        const auto was = home.before.find(relative);
        // Rewritten with what masks alike: nothing a case can tell.
        if (was != home.before.end() && masking.apply(was->second) == masked) continue;
        actual.emplace(relative, std::move(masked));
    }
    const platform::Directory* stored_top = judgement.files().home(false, where);
    // Stays empty when there is no `expected/home`, which then says that the runs change nothing
    // in the home.
    Tree expected;
    if (stored_top != nullptr) expected = from_stored_form(tree_or_fail(*stored_top, &ignored, where));

    // The views are copies because the loops below go through `actual` and `expected` while adding
    // entries, and because an update must write `actual` without those additions.
    Tree expected_view = expected;
    Tree actual_view = actual;
    for (const auto& [relative, entry] : actual) {
        const auto was = home.before.find(relative);
        // If the runs turn `config` from `a` into `b` and the expectations do not name it, the
        // expected side gets `a`, so it is reported as differing. An entry that was not in the
        // home before has no earlier state and is reported as not expected.
        if (!expected.contains(relative) && was != home.before.end()) {
            expected_view.emplace(relative, masking.apply(was->second));
        }
    }
    for (const auto& [relative, entry] : expected) {
        const auto now = home.after.find(relative);
        // The reverse case: `config` is expected to hold `b` but was left at `a`, so the actual
        // side gets `a` and a diff can be shown. When `a` is what is expected, the two agree. An
        // entry no longer in the home gets nothing here and is reported as missing.
        if (!actual.contains(relative) && now != home.after.end()) {
            actual_view.emplace(relative, masking.apply(now->second));
        }
    }
    const auto differences = compare_trees(expected_view, actual_view);
    if (differences.empty()) return;
    if (judgement.takes_update()) {
        const platform::Directory& top = *judgement.files().home(true, where);
        // What is stored is read again as it lies on disk, in its stored form and without the
        // ignore patterns, unlike `expected` above. The new content is `actual`, so entries that
        // the runs left alone are not recorded.
        write_golden_tree(top, tree_or_fail(top, nullptr, where), stored_form(actual), where);
        // A case that changes nothing keeps no empty directory behind.
        (void)judgement.files().directory(where).remove_if_empty("home");
        return;
    }
    // What is missing or added, as one list; what differs, a diff each.
    std::string listed;
    // Points into `differences`, which is not changed while these are in use. The diffs are put
    // off so that the list of missing and added entries comes before them.
    std::vector<const std::string*> differing;
    for (const TreeDifference& difference : differences) {
        const std::string name = "home/" + difference.path;
        // The side that lacks the entry gives an empty text.
        const auto side = [&difference](const Tree& tree) {
            const auto found = tree.find(difference.path);
            return found != tree.end() ? entry_text(found->second) : std::string();
        };
        runner::Mismatch mismatch = runner::Mismatch::of(
            name, (path / difference.path).string(), side(expected_view), side(actual_view));
        switch (difference.kind) {
            case TreeDifference::Kind::missing:
                judgement.differs(name + " is missing", std::move(mismatch));
                listed += "  missing: " + difference.path + "\n";
                break;
            case TreeDifference::Kind::added:
                judgement.differs(name + " was not expected", std::move(mismatch));
                listed += "  not expected: " + difference.path + "\n";
                break;
            case TreeDifference::Kind::differs:
                judgement.differs(name + " differs", std::move(mismatch));
                differing.push_back(&difference.path);
                break;
        }
    }
    if (!listed.empty()) judgement.explain("home: " + path.string() + "\n" + listed);
    // An entry that differs is present in both views, which the calls of `at` below rely on.
    for (const std::string* relative : differing) {
        judgement.explain(file_diff("home/" + *relative, path / *relative,
                                    entry_text(expected_view.at(*relative)),
                                    entry_text(actual_view.at(*relative))));
    }
}

// The result is stored as `removed` and read back through `parse_lines`, so `line_for` has to
// write what that function can read.
std::string lines_text(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& line : texts) text += line_for(line) + "\n";
    return text;
}

// The entries of the home as set up that the runs removed, against `expected/removed`.
void judge_removed(Judgement& judgement, const HomeChange& change, SourcePosition where) {
    const fs::path path = judgement.expected() / "removed";
    const auto stored = judgement.read("removed");
    // No file means the same as an empty list, so a case whose runs remove nothing needs no
    // `removed`. This differs from the streams, where a missing file is a difference.
    const std::vector<std::string> listed =
        stored ? parsed_or_fail(parse_lines(*stored), path, where) : std::vector<std::string>{};
    // As sets, order and repeats do not matter: a stored list of `b`, `a`, `a` matches the removal
    // of `a` and `b`.
    const std::set<std::string> expected(listed.begin(), listed.end());
    const std::set<std::string> actual(change.removed.begin(), change.removed.end());
    if (expected == actual) return;
    const std::string actual_text = lines_text(change.removed);
    if (judgement.takes_update()) {
        // When nothing was removed, the stored file is deleted rather than written empty. It must
        // exist at this point: the sets differ and the actual one is empty, so the stored list
        // named something.
        if (!actual.empty()) return judgement.write("removed", actual_text);
        if (const auto failure = judgement.files().directory(where).remove("removed")) {
            runner::fail("Failed to remove " + path.string() + ": " + platform::describe(*failure),
                         where);
        }
        // Deleting does not go through `write_golden_file`, so the update is recorded here.
        record_update(path);
        return;
    }
    // Each path gets a line of its own, but the mismatch that goes with it carries the whole file,
    // since that is what has to change.
    for (const std::string& relative : actual) {
        if (!expected.contains(relative)) {
            judgement.differs("home/" + relative + " was removed",
                              runner::Mismatch::of("removed", path.string(), stored.value_or(""),
                                                   actual_text));
        }
    }
    for (const std::string& relative : expected) {
        if (!actual.contains(relative)) {
            judgement.differs("home/" + relative + " was not removed",
                              runner::Mismatch::of("removed", path.string(), stored.value_or(""),
                                                   actual_text));
        }
    }
    judgement.explain(file_diff("removed", path, stored.value_or(""), actual_text));
}

// What GOLDEN_DIFF adds to a failing case: the main run's standard error, what ended the tool,
// and the redactions that matched nothing.
std::string run_details(const platform::CapturedOutput& output, const CaseMasking& masking,
                        const CaseInput& input) {
    // Called from `conclude`, after all judging, because the notes on redactions are complete only
    // once the streams and the home have been masked. The standard error is shown here without
    // masking.
    std::string text = "the tool's standard error:\n" + visible_text(output.standard_error);
    if (!text.ends_with('\n')) text += '\n';
    if (const auto signal = output.status.signal()) {
        text += "the tool was ended by signal " + signal_text(*signal) + "\n";
    }
    return text + masking.unmatched_notes(input.redactions);
}

}  // namespace

void run_data_case(const DataCase& data_case) {
    const SourcePosition where{data_case.source_file, 1, 1};
    // Comes before `tool` is dereferenced, which is null unless it was set.
    if (data_case.problem) runner::fail(*data_case.problem, where);
    const ToolProfile& tool = *data_case.tool;
    const CaseDirectory case_directory(data_case.directory, where);
    const fs::path& directory = case_directory.path();
    const CaseInput input = read_case_input(case_directory, where);
    ExpectedFiles expected(case_directory.directory(), where);
    const auto home = tool.make_home();
    const platform::Directory home_directory = opened_or_fail(home.path(), where);
    const auto case_home = home_to_copy(case_directory, where);
    if (case_home) {
        if (const auto error = copy_tree(*case_home, home_directory)) runner::fail(*error, where);
    }
    // When the case brings no `home/` and the made home can name its own contents, the tree is
    // built from those without reading the disk. Once files have been copied in, that list no
    // longer covers the home, so it is read instead.
    const Tree before = !case_home && home.contents()
                            ? tree_of_files(*home.contents(), &input.ignored)
                            : tree_or_fail(home_directory, &input.ignored, where);
    // The masking is built from the same two paths that go into the arguments and variables, so
    // what the tool prints of them can be turned back.
    const Placeholders placeholders{home.path().string(), settings().project_root.string()};
    CaseMasking masking(
        parsed_or_fail(Masking::create(placeholders.home, placeholders.root, input.redactions),
                       directory / "redactions", where),
        directory / "redactions", where);
    const platform::Command command = base_command(tool, home.path(), input, placeholders);

    const std::size_t runs = input.runs.size();
    // All runs but the last prepare the home: of three, indexes 0 and 1 run here and index 2 is
    // the main run. Writing the bound as `run + 1 < runs` avoids the wrap of `runs - 1` at zero,
    // though `back()` below needs at least one run.
    for (std::size_t run = 0; run + 1 < runs; ++run) {
        const auto output = run_step(tool, command, input.runs[run], placeholders, nullptr, where);
        // What the main run then does proves nothing: its home is not the one the case describes.
        if (const auto reason = not_recordable(output)) {
            const std::string which = "run " + std::to_string(run + 1) + " of " +
                                      std::to_string(runs) + " (" +
                                      command_text(tool, input.runs[run]) + ")";
            // There is no `Judgement` yet to note the refusal, so update mode does it here before
            // the case fails.
            if (settings().update) note_not_updated(expected.path(), which + ": " + *reason);
            runner::fail(which + " could not prepare the case: " + *reason, where);
        }
    }
    const platform::CapturedOutput output =
        run_step(tool, command, input.runs.back(), placeholders, &input, where);

    Judgement judgement(expected, output, where);
    judge_exit_code(judgement, output);
    judge_stream(judgement, "stdout", output.standard_output, output.standard_output_cut_off,
                 masking);
    judge_stream(judgement, "stderr", output.standard_error, output.standard_error_cut_off,
                 masking);
    // Read with the same ignore patterns as `before`; otherwise entries that the case ignores
    // would look as if the runs had added them.
    const Tree after = tree_or_fail(home_directory, &input.ignored, where);
    const HomeChange change = home_change(before, after);
    judge_changed(judgement, {before, after}, change, input.ignored, masking, where);
    judge_removed(judgement, change, where);
    // Comes last, as it fails the case with what all the judges recorded. The details are passed
    // as a function, so they are built only when they are shown.
    judgement.conclude(data_case.name, [&] { return run_details(output, masking, input); });
}

}  // namespace golden
