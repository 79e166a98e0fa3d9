/*
 * Exercises TempDir on the real file system: creation, choice of the default parent, recursive
 * removal, keeping and moving. Removal happens in the destructor, so tests note the path inside a
 * scope and look at the disk once it has closed. ScopedEnv restores the process-wide variables
 * that one test changes. Dropping privileges and undoing the whole record cannot be reversed, so
 * each runs in a child process that answers through its exit code.
 */
#include "platform/temp_dir.hpp"
#include "platform/interrupt.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Turns the error alternative into an exception, so a test whose directory cannot be made stops
// with the system's reason.
TempDir make_temp_dir(const fs::path& parent = system_temp_dir()) {
    auto created = TempDir::create(parent);
    if (auto* error = std::get_if<OsError>(&created)) {
        throw std::runtime_error("cannot create a temporary directory: " + error->diagnostic());
    }
    // Moves out because TempDir cannot be copied. The moved-from object left in `created` is
    // destroyed on return and must remove nothing.
    return std::get<TempDir>(std::move(created));
}

// The temporary stream closes at the end of the statement, so the content is written out before
// the caller goes on.
void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path) << content;
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // A null `value` unsets the variable, while "" sets it to an empty string; the tests need both
    // states.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copies the old value before any change, because setenv and unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty `old_` means the variable was not set before, which differs from set to "", so it
    // is unset again.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Held as a bare pointer, so the name must outlive the scope, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TempDir, CreatesAPrivateRandomlyNamedDirectory) {
    // Declared first and so destroyed last, after both children have removed themselves from it.
    const TempDir parent = make_temp_dir();
    const TempDir first = make_temp_dir(parent.path());
    const TempDir second = make_temp_dir(parent.path());

    for (const TempDir* dir : {&first, &second}) {
        EXPECT_EQ(dir->path().parent_path(), parent.path());
        EXPECT_TRUE(std::regex_match(dir->path().filename().string(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")))
            << dir->path();
        struct stat status {};
        ASSERT_EQ(::stat(dir->path().c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The mask also covers the setuid, setgid and sticky bits, so a stray special bit fails
        // the check too.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
    EXPECT_NE(first.path(), second.path());
}

TEST(TempDir, ReportsWhyItCannotCreate) {
    // The parent itself is missing, and create reports that instead of making it.
    const auto created = TempDir::create("/nonexistent/parent");
    ASSERT_TRUE(std::holds_alternative<OsError>(created));
    EXPECT_EQ(std::get<OsError>(created).code(), ENOENT);
}

TEST(TempDir, DefaultParentIsTheSystemTemporaryDirectory) {
    // Both directories are made before any variable changes. They stay unmoved until the test
    // ends, which keeps the two c_str() pointers below valid.
    const TempDir engine_area = make_temp_dir();
    const TempDir custom = make_temp_dir();
    const char* const engine = engine_area.path().c_str();
    const char* const tmpdir = custom.path().c_str();
    const struct {
        const char* test_tmpdir;
        const char* tmpdir;
        fs::path expected;
    } cases[] = {
        {nullptr, nullptr, "/tmp"},
        {"", "", "/tmp"},
        {nullptr, tmpdir, custom.path()},
        {"", tmpdir, custom.path()},
        {engine, tmpdir, engine_area.path()},
        {engine, nullptr, engine_area.path()},
    };
    for (const auto& c : cases) {
        ScopedEnv test_tmpdir("TEST_TMPDIR", c.test_tmpdir);
        ScopedEnv set_tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(system_temp_dir(), c.expected) << (c.test_tmpdir ? c.test_tmpdir : "(unset)");
        // The expected variable follows from the expected path. In the "/tmp" rows both sides are
        // null, which EXPECT_STREQ accepts as equal.
        const char* variable = choose_system_temp_dir().variable;
        EXPECT_STREQ(variable, c.expected == "/tmp"              ? nullptr
                               : c.expected == custom.path() ? "TMPDIR"
                                                             : "TEST_TMPDIR");
        if (c.expected != "/tmp") {
            // The default argument is evaluated at each call, so it sees the variables set above.
            // The temporary directory lives until the comparison is done.
            EXPECT_EQ(make_temp_dir().path().parent_path(), c.expected);
        }
    }
}

TEST(TempDir, RemovesNestedContentsWithoutFollowingLinks) {
    const TempDir outside = make_temp_dir();
    write_file(outside.path() / "keep.txt", "outside");
    fs::path removed;
    {
        const TempDir home = make_temp_dir();
        removed = home.path();
        fs::create_directories(home.path() / "a" / "b" / "c");
        write_file(home.path() / "a" / "b" / "c" / "file", "x");
        write_file(home.path() / "top", "y");
        fs::create_directory_symlink(outside.path(), home.path() / "a" / "dir_link");
        fs::create_symlink(outside.path() / "keep.txt", home.path() / "file_link");
        // The target never exists, so removal has to act on the link itself and not on what it
        // points to.
        fs::create_symlink(home.path() / "missing", home.path() / "dangling_link");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(removed)));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
    // Still exactly 0700, so removal changed no mode through `dir_link` either.
    EXPECT_EQ(fs::status(outside.path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Builds a tree with read-only and inaccessible directories inside a new TempDir below `parent`,
// releases it, and tells whether it is gone.
bool read_only_tree_is_removed(const fs::path& parent) {
    fs::path removed;
    {
        auto created = TempDir::create(parent);
        // Returns false instead of throwing, since in a forked child an exception would unwind
        // into the child's copy of the test runner.
        if (!std::holds_alternative<TempDir>(created)) {
            return false;
        }
        const TempDir home = std::get<TempDir>(std::move(created));
        removed = home.path();
        // The files are written before the modes drop: 0500 forbids an ordinary user to add or
        // remove entries, and 0 forbids even listing or entering.
        for (const char* name : {"read_only", "no_access"}) {
            fs::create_directories(home.path() / name / "inner");
            write_file(home.path() / name / "inner" / "file", "x");
            write_file(home.path() / name / "file", "x");
        }
        ::chmod((home.path() / "read_only" / "inner").c_str(), 0500);
        ::chmod((home.path() / "read_only").c_str(), 0500);
        ::chmod((home.path() / "no_access").c_str(), 0);
    }
    // ENOENT tells a removed directory from one that merely cannot be reached, for which access
    // fails as well.
    return ::access(removed.c_str(), F_OK) != 0 && errno == ENOENT;
}

TEST(TempDir, RemovesReadOnlyDirectoriesInside) {
    if (::geteuid() != 0) {
        EXPECT_TRUE(read_only_tree_is_removed(system_temp_dir()));
        return;
    }
    // Permissions do not bind the superuser, so the removal runs as an ordinary user.
    TempDir shared = make_temp_dir();
    // Mode 1777, as /tmp usually has: the default 0700 would keep the child from creating anything
    // here after it changes user.
    fs::permissions(shared.path(), fs::perms::all | fs::perms::sticky_bit);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group changes first, because after setuid the process no longer has the privilege
        // that setgid needs. Leaving through _exit skips destructors, so `shared` is left for the
        // parent to remove.
        const bool dropped = ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
        ::_exit(!dropped ? 2 : read_only_tree_is_removed(shared.path()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so a child killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 means the user could not be changed";
}

TEST(TempDir, AKeptDirectoryOutlivesItsObjectAndTheEndOfTheProcess) {
    // Made outside the record, which the child inherits and undoes.
    std::string pattern = (fs::temp_directory_path() / "kept.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in `pattern`, hence the writable buffer.
    const fs::path area = ::mkdtemp(pattern.data());
    // The end of the process undoes for good, so it ends a process of its own.
    EXPECT_EXIT(
        {
            {
                TempDir dir = std::get<TempDir>(TempDir::create(area));
                dir.keep();
            }
            platform::interrupt::undo_all();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The kept directory is the one possible entry; had the destructor or undo_all removed it, the
    // area would be empty.
    EXPECT_FALSE(fs::is_empty(area));
    fs::remove_all(area);
}

TEST(TempDir, MovedFromDirectoryRemovesNothing) {
    TempDir owner = make_temp_dir();
    const fs::path first = owner.path();
    {
        TempDir moved(std::move(owner));
        EXPECT_EQ(moved.path(), first);
        // Ownership goes to `moved` and back, so the destructor at the closing brace holds nothing
        // and `first` must survive.
        owner = std::move(moved);
    }
    EXPECT_TRUE(fs::is_directory(first));

    TempDir replacement = make_temp_dir();
    const fs::path second = replacement.path();
    // Assigning over an owned directory removes that one at once: `first` goes, and `second` now
    // belongs to `owner`.
    owner = std::move(replacement);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::is_directory(second));
}

}  // namespace
}  // namespace platform
