#include "session_file.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "listener_store.hpp"

namespace vask {

namespace fs = std::filesystem;

SessionFile::SessionFile(const fs::path& state_root) : path_(state_root / "session") {}

bool SessionFile::exists() const { return fs::exists(path_); }

std::vector<std::string> SessionFile::listener_ids() const {
    std::vector<std::string> ids;
    if (!exists()) return ids;
    std::ifstream in{path_};
    if (!in) throw std::runtime_error{"cannot read " + path_.string()};
    for (std::string line; std::getline(in, line);) {
        if (is_valid_id(line)) ids.push_back(line);
    }
    if (in.bad()) throw std::runtime_error{"cannot read " + path_.string()};
    return ids;
}

void SessionFile::record(std::string_view id) const {
    const auto recorded = listener_ids();
    if (std::ranges::find(recorded, id) != recorded.end()) return;
    std::ofstream out{path_, std::ios::app};
    out << id << '\n';
    out.close();
    if (!out) throw std::runtime_error{"cannot write " + path_.string()};
}

bool SessionFile::remove() const { return fs::remove(path_); }

}  // namespace vask
