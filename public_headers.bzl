# The runner's public surface: the headers a suite includes, as golden/<path>. This list alone makes
# the CMake install, the build tree's include/golden/ and Bazel's public libraries; CMake reads its
# quoted lines. A public header includes only public headers, relative to itself.
PUBLIC_HEADERS = [
    "platform/command.hpp",
    "platform/directory.hpp",
    "platform/directory_entry.hpp",
    "platform/file.hpp",
    "platform/file_descriptor.hpp",
    "platform/os_error.hpp",
    "platform/output_buffer.hpp",
    "platform/process.hpp",
    "platform/remove_tree.hpp",
    "platform/replace_file.hpp",
    "platform/temp_dir.hpp",
    "platform/utf8.hpp",
    "runner/assertions.hpp",
    "runner/capture.hpp",
    "runner/main/entry.hpp",
    "runner/failure.hpp",
    "runner/registry.hpp",
    "runner/source_position.hpp",
    "runner/switch_word.hpp",
]
