#include "runner/report/output.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/file.hpp"

namespace runner {

void FdSink::write(std::string_view bytes) {
    if (const auto error = platform::write_all(fd_, bytes)) {
        throw OutputError(error->describe());
    }
}

}  // namespace runner
