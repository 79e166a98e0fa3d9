#include "runner/report/report_factory.hpp"

#include <string>
#include <utility>
#include <vector>

#include "platform/file.hpp"
#include "runner/report/forwarding_report.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/log_file.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terse_report.hpp"
#include "runner/report/xml_report.hpp"

namespace runner {
namespace {

std::unique_ptr<Report> format_report(const RunConfiguration& config, Sink& out, bool parallel,
                                      bool colour) {
    switch (config.format) {
        case OutputFormat::pretty:
            return std::make_unique<PrettyReport>(out, parallel, colour, config.time_limits);
        case OutputFormat::terse: return std::make_unique<TerseReport>(out, parallel, colour);
        case OutputFormat::json: return std::make_unique<JsonReport>(out, config.show_output);
        case OutputFormat::junit: return std::make_unique<XmlReport>(out, config.show_output);
    }
    return nullptr;
}

std::unique_ptr<Report> listing_report(const RunConfiguration& config, Sink& out) {
    switch (config.format) {
        case OutputFormat::terse: return std::make_unique<TerseReport>(out, false, false);
        case OutputFormat::json: return std::make_unique<JsonReport>(out, config.show_output);
        case OutputFormat::pretty:
        case OutputFormat::junit: break;
    }
    return std::make_unique<PrettyReport>(out, false, false, std::nullopt);
}

// The XML report written to a file in one piece when the run finishes: a run that dies leaves no
// partial document, so a test engine falls back to a report of its own.
class XmlFileReport final : public Report {
public:
    XmlFileReport(std::string path, bool show_output)
        : path_(std::move(path)), report_(document_, show_output) {}

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override {
        report_.run_start(case_count, shuffle_seed);
    }
    void case_result(const CaseResult& result, const RunState& state) override {
        report_.case_result(result, state);
    }
    void run_finish(const RunState& state) override {
        report_.run_finish(state);
        if (const auto error = platform::write_file(path_, document_.text())) {
            throw OutputError(error->describe());
        }
    }

private:
    std::string path_;
    StringSink document_;
    XmlReport report_;
};

std::unique_ptr<Report> fed_together(std::vector<std::unique_ptr<Report>> reports) {
    if (reports.size() == 1) return std::move(reports.front());
    return std::make_unique<ForwardingReport>(std::move(reports));
}

}  // namespace

// A run writes a result's log line before reporting it, a listing an entry's after listing it.
std::unique_ptr<Report> make_run_report(const RunConfiguration& config, Sink& out, bool parallel,
                                        bool colour) {
    std::vector<std::unique_ptr<Report>> reports;
    if (config.log_path) reports.push_back(std::make_unique<LogFileReport>(*config.log_path));
    reports.push_back(format_report(config, out, parallel, colour));
    if (config.xml_output_path) {
        reports.push_back(
            std::make_unique<XmlFileReport>(*config.xml_output_path, config.show_output));
    }
    return fed_together(std::move(reports));
}

std::unique_ptr<Report> make_listing_report(const RunConfiguration& config, Sink& out) {
    std::vector<std::unique_ptr<Report>> reports;
    reports.push_back(listing_report(config, out));
    if (config.log_path) reports.push_back(std::make_unique<LogFileReport>(*config.log_path));
    return fed_together(std::move(reports));
}

}  // namespace runner
