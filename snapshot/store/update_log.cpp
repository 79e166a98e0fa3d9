/*
 * Gathers paths in one process-wide list behind a mutex, so cases on several threads may record at
 * once, and later writes them to standard error as a single text.
 */
#include "snapshot/store/update_log.hpp"

#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "golden/platform/file.hpp"

namespace golden {
namespace {

struct UpdateLog {
    std::mutex mutex;
    std::vector<std::filesystem::path> paths;
};

UpdateLog& update_log() {
    // Never destroyed: a case that the run abandoned may still record while the process exits.
    static auto* const log = new UpdateLog;
    return *log;
}

}  // namespace

void record_update(const std::filesystem::path& path) {
    UpdateLog& log = update_log();
    const std::lock_guard lock(log.mutex);
    log.paths.push_back(path);
}

void tell_updates() {
    UpdateLog& log = update_log();
    const std::lock_guard lock(log.mutex);
    if (log.paths.empty()) return;
    // The whole text is built first and handed over in one call. The list is not cleared, so a
    // second call would tell the same paths again.
    std::string text;
    for (const auto& path : log.paths) text += "updated " + path.string() + "\n";
    const std::size_t count = log.paths.size();
    text += "updated " + std::to_string(count) + (count == 1 ? " golden file\n" : " golden files\n");
    (void)platform::write_all(STDERR_FILENO, text);
}

}  // namespace golden
