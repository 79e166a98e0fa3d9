/*
 * Holds back the XML document until the run is over. The inner report writes into the document
 * sink, which collects bytes in a string until it is opened and from then on hands them to a piece
 * writer over the file descriptor. run_finish has to open, write and close in that order.
 */
#include "runner/report/xml_file_report.hpp"

#include <cerrno>
#include <utility>
#include <variant>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/os_error.hpp"

namespace runner {

void XmlFileReport::DocumentFile::write(std::string_view bytes) {
    if (pieces_) {
        pieces_->add(bytes);
    } else {
        kept_ += bytes;
    }
}

void XmlFileReport::DocumentFile::open() {
    auto opened = platform::open_for_writing(path_, platform::ExistingFile::truncate);
    if (const auto* error = std::get_if<platform::OsError>(&opened)) {
        throw OutputError(error->describe());
    }
    file_ = std::move(std::get<platform::FileDescriptor>(opened));
    descriptor_.emplace(file_.get());
    pieces_.emplace(*descriptor_);
    pieces_->add(std::exchange(kept_, {}));
}

void XmlFileReport::DocumentFile::close() {
    // Undone in the reverse order of open(): the piece writer goes before the sink it writes to,
    // and both go before the descriptor is closed.
    pieces_->flush();
    pieces_.reset();
    descriptor_.reset();
    if (::close(file_.release()) != 0) throw OutputError(platform::OsError(errno).describe());
}

XmlFileReport::XmlFileReport(std::string path, bool show_output)
    : document_(std::move(path)), report_(document_, show_output) {}

void XmlFileReport::run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) {
    report_.run_start(case_count, shuffle_seed);
}

void XmlFileReport::run_finish(const RunState& state) {
    document_.open();
    report_.run_finish(state);
    document_.close();
}

bool XmlFileReport::reads_output_at_finish(ResultKind kind, const RunState& state) const {
    return report_.reads_output_at_finish(kind, state);
}

}  // namespace runner
