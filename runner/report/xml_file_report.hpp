#pragma once
// The XML report written to a file when the run finishes: a run that dies before then leaves no
// partial document, so a test engine falls back to a report of its own. The document goes into
// the file as it is made, so no case output is held encoded whole.

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.hpp"
#include "runner/report/output.hpp"
#include "runner/report/piece_writer.hpp"
#include "runner/report/report.hpp"
#include "runner/report/xml_report.hpp"

namespace runner {

class XmlFileReport final : public Report {
public:
    // Nothing is created before the run finishes; then a failure to write raises OutputError.
    XmlFileReport(std::string path, bool show_output);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
    void run_finish(const RunState& state) override;
    bool reads_output_at_finish(ResultKind kind, const RunState& state) const override;

private:
    // Keeps what is written until it is opened (the declaration), then writes into the file.
    class DocumentFile final : public Sink {
    public:
        explicit DocumentFile(std::string path) : path_(std::move(path)) {}
        void write(std::string_view bytes) override;
        // Creates the file or empties it, and writes what was kept.
        void open();
        // Writes the rest and closes the file; an error from closing counts, as it may be the
        // first sign that the bytes never reached the disk.
        void close();

    private:
        std::string path_;
        std::string kept_;
        platform::FileDescriptor file_;
        std::optional<FdSink> descriptor_;
        std::optional<PieceWriter> pieces_;
    };

    DocumentFile document_;
    XmlReport report_;
};

}  // namespace runner
