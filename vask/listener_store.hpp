#pragma once
// Listeners on disk: <state root>/vaskery/<id>/ holds `ready` while the listener is online
// and `inbox`, one delivered message per line.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

// Throws UsageError unless `id` names exactly one directory entry below the vaskery: not
// empty, not "." or "..", no '/', no control character, and no leading '-' (so it cannot
// be taken for an option).
void require_valid_id(std::string_view id);
bool is_valid_id(std::string_view id);

struct Listener {
    std::string id;
    bool online = false;
};

class ListenerStore {
public:
    explicit ListenerStore(const std::filesystem::path& state_root);

    // Creates the listener's directory as needed and marks it online.
    void bring_online(std::string_view id) const;
    // Removes the online mark; false when the listener was not online.
    bool take_offline(std::string_view id) const;
    bool is_online(std::string_view id) const;
    bool exists(std::string_view id) const;
    // Appends one line "<from>\t<message>" to the inbox in a single write. Backslash, line
    // feed, carriage return and tab in the message are escaped so each message stays one line.
    void append_to_inbox(std::string_view id, std::string_view from, std::string_view message) const;
    // Removes the listener's directory with everything in it.
    void remove(std::string_view id) const;
    // All listeners, sorted by id; entries that are not listener directories are skipped.
    std::vector<Listener> listeners() const;

private:
    std::filesystem::path directory_of(std::string_view id) const;

    std::filesystem::path vaskery_;
};

}  // namespace vask
