// A stand-in tool with a very large output: 256 MiB on standard output and 256 MiB on standard
// error, written in alternating blocks, then exit status 0. It takes the place of vask, so it
// ignores its arguments.

#include <cerrno>
#include <string>
#include <unistd.h>

namespace {

bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size != 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

int main() {
    constexpr std::size_t mebibytes = 256;
    constexpr std::size_t block_size = 64 * 1024;
    std::string block(block_size, '\0');
    for (std::size_t i = 0; i < block_size; ++i) block[i] = static_cast<char>('a' + i % 26);
    block.back() = '\n';

    const std::size_t blocks = mebibytes * 1024 * 1024 / block_size;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (!write_all(STDOUT_FILENO, block.data(), block.size()) ||
            !write_all(STDERR_FILENO, block.data(), block.size())) {
            return 1;
        }
    }
    return 0;
}
