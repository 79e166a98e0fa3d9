#include "platform/process_arguments.hpp"

#include <fstream>
#include <iterator>

namespace platform {

std::vector<std::string> process_arguments() {
    // Each argument ends in a NUL byte, so empty arguments survive.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find('\0', start);
        if (end == std::string::npos) {
            arguments.push_back(bytes.substr(start));
            break;
        }
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace platform
