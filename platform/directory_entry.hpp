#pragma once
// An entry as a directory listing gives it.

#include <string>

namespace platform {

struct DirectoryEntry {
    enum class Type { unknown, directory, regular, link, other };
    std::string name;
    // What the listing says the entry is; unknown where the file system does not say, and then a
    // look at the entry tells. It may have changed since: whatever acts on it checks again.
    Type type = Type::unknown;
};

}  // namespace platform
