/*
 * Exercises the whole-file operations on real files, a FIFO and devices. Most checks write a file,
 * read it back and compare; the error_code helpers turn either kind of result into a number, 0 for
 * success, so that outcomes compare directly with errno values. The read sizes are chosen around
 * the 65536-byte buffer of read_to_end, where a wrong end condition would show.
 */
#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

TempDir make_temp_dir() { return std::get<TempDir>(TempDir::create()); }

// A failed read is recorded as a test failure, so the empty string returned then cannot pass for
// an empty file.
std::string read_ok(const fs::path& path) {
    auto content = read_file(path);
    if (auto* error = std::get_if<OsError>(&content)) {
        ADD_FAILURE() << path << ": " << error->describe();
        return {};
    }
    return std::get<std::string>(std::move(content));
}

int error_code(const std::optional<OsError>& error) { return error ? error->code() : 0; }

template <typename T>
int error_code(const std::variant<T, OsError>& outcome) {
    const auto* error = std::get_if<OsError>(&outcome);
    return error ? error->code() : 0;
}

TEST(File, WholeFileRoundTripKeepsEveryByteAndReplacesOldContent) {
    const TempDir dir = make_temp_dir();
    const fs::path path = dir.path() / "data";
    // Past the read buffer, with NUL and high bytes.
    std::string bytes(200'000, 'x');
    bytes[0] = '\0';
    // Index 65536 is the first byte past a full buffer, so this one arrives with a second read.
    bytes[65536] = '\xff';
    bytes.back() = '\n';

    ASSERT_EQ(error_code(write_file(path, bytes)), 0);
    EXPECT_EQ(read_ok(path), bytes);
    // Shorter than the old content: without truncation the tail of the 200000 bytes would remain.
    ASSERT_EQ(error_code(write_file(path, "short")), 0);
    EXPECT_EQ(read_ok(path), "short");
    ASSERT_EQ(error_code(write_file(path, "")), 0);
    EXPECT_EQ(read_ok(path), "");
}

// The size a caller knows spares a read only where it is right: a file that grew or shrank since,
// or one whose size is a whole number of reads, is still read to its end.
TEST(File, AKnownSizeNeverCutsAFileShort) {
    const TempDir dir = make_temp_dir();
    const fs::path path = dir.path() / "data";
    // In {70000, 65536} the total equals the known size after one read, but that read was full, so
    // reading goes on. In {100, 200} the sizes never match and a read of 0 ends it. In {200000,
    // 100} the total passes the known size at once.
    const struct {
        std::size_t size;
        std::size_t known;
    } rows[] = {{5, 5}, {0, 0}, {65536, 65536}, {200'000, 200'000}, {200'000, 100}, {70'000, 65536},
                {100, 200}, {100, 0}};
    for (const auto& row : rows) {
        const std::string bytes(row.size, 'y');
        ASSERT_EQ(error_code(write_file(path, bytes)), 0);
        // Opened anew for each row, because read_to_end starts at the current position.
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(file.is_open());
        const auto content = read_to_end(file, row.known);
        ASSERT_TRUE(std::holds_alternative<std::string>(content));
        EXPECT_EQ(std::get<std::string>(content).size(), row.size) << "known size " << row.known;
    }
}

TEST(File, OpeningForWritingTreatsAnExistingFileAsAsked) {
    const TempDir dir = make_temp_dir();
    const fs::path path = dir.path() / "log";
    // The two writes make 8 bytes. With `keep` they cover "old\ncont" and leave "ent\n" of the old
    // 12 bytes; with `append` they go behind all of them.
    const struct {
        ExistingFile existing;
        std::string after_two_writes;
    } cases[] = {
        {ExistingFile::truncate, "one\ntwo\n"},
        {ExistingFile::keep, "one\ntwo\nent\n"},
        {ExistingFile::append, "old\ncontent\none\ntwo\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(error_code(write_file(path, "old\ncontent\n")), 0);
        {
            // The inner block closes the descriptor before the file is read back.
            auto opened = open_for_writing(path, c.existing);
            ASSERT_EQ(error_code(opened), 0);
            const FileDescriptor& file = std::get<FileDescriptor>(opened);
            EXPECT_EQ(error_code(write_all(file, "one\n")), 0);
            EXPECT_EQ(error_code(write_all(file, "two\n")), 0);
        }
        EXPECT_EQ(read_ok(path), c.after_two_writes) << static_cast<int>(c.existing);
    }

    const fs::path created = dir.path() / "new";
    for (const ExistingFile existing :
         {ExistingFile::truncate, ExistingFile::keep, ExistingFile::append}) {
        // Removed each round, so that every mode meets a missing file and has to create it.
        fs::remove(created);
        EXPECT_EQ(error_code(open_for_writing(created, existing)), 0);
        EXPECT_TRUE(fs::exists(created)) << static_cast<int>(existing);
    }
}

TEST(File, GivesTheOsErrorThatStoppedIt) {
    const TempDir dir = make_temp_dir();
    // The parent directory is missing too, so even opening with O_CREAT gives ENOENT.
    const fs::path missing = dir.path() / "missing" / "file";
    EXPECT_EQ(error_code(read_file(missing)), ENOENT);
    EXPECT_EQ(error_code(write_file(missing, "x")), ENOENT);
    EXPECT_EQ(error_code(open_for_writing(missing, ExistingFile::append)), ENOENT);
    // A directory can be opened for reading, and the read then gives EISDIR; for writing, the open
    // itself is refused.
    EXPECT_EQ(error_code(read_file(dir.path())), EISDIR);
    EXPECT_EQ(error_code(open_for_writing(dir.path(), ExistingFile::keep)), EISDIR);
    // Opens fine, but every write fails.
    EXPECT_EQ(error_code(write_file("/dev/full", "x")), ENOSPC);
    // An empty FileDescriptor holds -1. The text must not be empty, or write_all would return
    // success without a call.
    EXPECT_EQ(error_code(write_all(FileDescriptor(), "x")), EBADF);
}

TEST(File, ARegularFileIsReadAndAnythingElseRefusedWithoutBeingOpened) {
    const TempDir dir = make_temp_dir();
    ASSERT_FALSE(write_file(dir.path() / "file", "bytes\n"));
    fs::create_symlink("file", dir.path() / "link");
    // The link's target is relative and resolves from the directory the link is in.
    EXPECT_EQ(std::get<std::string>(read_regular_file(dir.path() / "link")), "bytes\n");

    // Opening a FIFO without a writer would wait for ever.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // Code 0 marks a refusal by type, with no system error behind it. A directory is the
    // exception: it gives EISDIR, as reading it would.
    const struct {
        fs::path path;
        int code;
        std::string description;
    } refusals[] = {
        {dir.path() / "fifo", 0, "it is a FIFO, not a regular file"},
        {"/dev/null", 0, "it is a device, not a regular file"},
        {dir.path(), EISDIR, OsError(EISDIR).describe()},
        {dir.path() / "missing", ENOENT, OsError(ENOENT).describe()},
    };
    for (const auto& refusal : refusals) {
        const auto read = read_regular_file(refusal.path);
        ASSERT_TRUE(std::holds_alternative<ReadError>(read)) << refusal.path;
        EXPECT_EQ(std::get<ReadError>(read).code(), refusal.code) << refusal.path;
        EXPECT_EQ(std::get<ReadError>(read).describe(), refusal.description);
    }
}

}  // namespace
}  // namespace platform
