/*
 * Keeps listeners as directories below the vaskery, where the presence of a ready file means
 * online and an inbox file collects messages. Paths for a given id come from directory_of, which
 * refuses an id that is not a single plain name, so methods taking an id get that check with the
 * path. Nothing is cached: calls look at the disk, and separate runs of the tool share their state
 * that way.
 */
#include "listener_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "errors.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

constexpr const char* ready_file = "ready";
constexpr const char* inbox_file = "inbox";

// Gives the reason an id is refused, or an empty view when it is valid. The views point at string
// literals, so they outlive the call.
std::string_view id_problem(std::string_view id) {
    if (id.empty()) return "it is empty";
    if (id == "." || id == "..") return "'.' and '..' are reserved";
    if (id.front() == '-') return "it starts with '-'";
    if (id.find('/') != std::string_view::npos) return "it contains '/'";
    const bool has_control = std::ranges::any_of(id, [](char c) {
        // Where char is signed, a byte such as 0xC3 from a UTF-8 letter is negative and would
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
    if (has_control) return "it contains a control character";
    return {};
}

std::string escaped_for_one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            // Escaping the backslash too keeps a typed backslash followed by n, written as \\n,
            // distinct from a real line feed, written as \n.
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

[[noreturn]] void throw_errno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// O_APPEND with one write() per message keeps concurrent deliveries from interleaving.
void append_whole(const fs::path& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw_errno("cannot open", path);
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // close() may change errno, which throw_errno reads afterwards.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            throw_errno("cannot write", path);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0) throw_errno("cannot write", path);
}

}  // namespace

bool is_valid_id(std::string_view id) { return id_problem(id).empty(); }

void require_valid_id(std::string_view id) {
    if (const auto problem = id_problem(id); !problem.empty()) {
        throw UsageError{"invalid id '" + std::string{id} + "': " + std::string{problem}};
    }
}

ListenerStore::ListenerStore(const fs::path& state_root) : vaskery_(state_root / "vaskery") {}

fs::path ListenerStore::directory_of(std::string_view id) const {
    require_valid_id(id);
    // Joining an absolute path would replace the vaskery instead of extending it; the check above
    // rules out any '/'.
    return vaskery_ / id;
}

void ListenerStore::bring_online(std::string_view id) const {
    const auto directory = directory_of(id);
    fs::create_directories(directory);
    const auto ready = directory / ready_file;
    std::ofstream out{ready, std::ios::trunc};
    out << "online\n";
    out.close();
    // Closing flushes the stream, so testing it afterwards also catches an error in that last
    // write.
    if (!out) throw std::runtime_error{"cannot write " + ready.string()};
}

bool ListenerStore::take_offline(std::string_view id) const {
    // Removing a missing file gives false rather than an exception, so stopping twice is harmless.
    return fs::remove(directory_of(id) / ready_file);
}

bool ListenerStore::is_online(std::string_view id) const {
    return fs::exists(directory_of(id) / ready_file);
}

bool ListenerStore::exists(std::string_view id) const {
    return fs::is_directory(directory_of(id));
}

void ListenerStore::append_to_inbox(std::string_view id, std::string_view from,
                                    std::string_view message) const {
    // An id holds no control character, so the first tab on an inbox line ends the sender.
    require_valid_id(from);
    const std::string line = std::string{from} + '\t' + escaped_for_one_line(message) + '\n';
    append_whole(directory_of(id) / inbox_file, line);
}

void ListenerStore::remove(std::string_view id) const { fs::remove_all(directory_of(id)); }

std::vector<Listener> ListenerStore::listeners() const {
    std::vector<Listener> found;
    // The iterator would throw on a missing directory, but before the first setup there are simply
    // no listeners.
    if (!fs::exists(vaskery_)) return found;
    for (const auto& entry : fs::directory_iterator{vaskery_}) {
        const std::string id = entry.path().filename().string();
        if (!entry.is_directory() || !is_valid_id(id)) continue;
        found.push_back({id, fs::exists(entry.path() / ready_file)});
    }
    // Directory iteration has no specified order.
    std::ranges::sort(found, {}, &Listener::id);
    return found;
}

}  // namespace vask
