// The floor under capturing a tool's two streams: start the tool, drain both pipes together with
// poll and keep every byte in memory, then let it go. Nothing else: pipes enlarged to 1 MiB, one
// anonymous mapping per stream advised for huge pages and grown by mremap, raw posix_spawn, no
// environment changes, no checks. It prints the bytes kept, so a run that kept nothing shows.
//
// Usage: bench_capture_floor TOOL [ARGUMENTS...]

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t huge_page = 2 * 1024 * 1024;
constexpr std::size_t least_room = 1024 * 1024;

struct Stream {
    int fd = -1;
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    // Reads what is there; false at the end of the stream.
    bool read_some() {
        if (capacity - size < least_room) {
            const std::size_t grown = std::max(2 * capacity, huge_page);
            void* mapped = data == nullptr
                               ? ::mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : ::mremap(data, capacity, grown, MREMAP_MAYMOVE);
            if (mapped == MAP_FAILED) return false;
            (void)::madvise(mapped, grown, MADV_HUGEPAGE);
            data = static_cast<char*>(mapped);
            capacity = grown;
        }
        const ssize_t count = ::read(fd, data + size, capacity - size);
        if (count > 0) size += static_cast<std::size_t>(count);
        return count > 0 || (count < 0 && errno == EINTR);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TOOL [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return 1;
    for (const int fd : {out[0], err[0]}) (void)::fcntl(fd, F_SETPIPE_SZ, 1024 * 1024);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ) != 0) return 1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);

    Stream streams[2];
    streams[0].fd = out[0];
    streams[1].fd = err[0];
    for (;;) {
        pollfd watched[2];
        Stream* readers[2];
        nfds_t count = 0;
        for (Stream& stream : streams) {
            if (stream.fd < 0) continue;
            watched[count] = pollfd{stream.fd, POLLIN, 0};
            readers[count++] = &stream;
        }
        if (count == 0) break;
        if (::poll(watched, count, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents == 0 || readers[i]->read_some()) continue;
            ::close(readers[i]->fd);
            readers[i]->fd = -1;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::printf("%zu\n", streams[0].size + streams[1].size);
    for (Stream& stream : streams) {
        if (stream.data != nullptr) ::munmap(stream.data, stream.capacity);
    }
    return 0;
}
