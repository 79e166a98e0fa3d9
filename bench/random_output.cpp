// A stand-in tool whose standard output is random bytes (the same on every run), 50,000,000 of
// them or as many as RANDOM_OUTPUT_BYTES says, with exit status 0. In place of vask it fails the
// first case that compares standard output, with a message that lists every byte: about 240 MB.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main() {
    const char* requested = std::getenv("RANDOM_OUTPUT_BYTES");
    const std::size_t total = requested != nullptr ? std::strtoull(requested, nullptr, 10) : 50'000'000;
    constexpr std::size_t block_size = 1'000'000;
    std::string block(block_size, '\0');
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (std::size_t written = 0; written < total; written += block.size()) {
        if (total - written < block.size()) block.resize(total - written);
        for (char& byte : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<char>(state >> 56);
        }
        for (std::size_t done = 0; done < block.size();) {
            const ssize_t count = ::write(STDOUT_FILENO, block.data() + done, block.size() - done);
            if (count < 0 && errno != EINTR) return 1;
            if (count > 0) done += static_cast<std::size_t>(count);
        }
    }
    return 0;
}
