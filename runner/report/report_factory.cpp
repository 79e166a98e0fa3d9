/*
 * Builds the report for a run or a listing from the configuration. Each maker collects the
 * format's report and those for the configured files in a vector, whose order is the order they
 * are fed in, and fed_together returns a lone one as it is or wraps several in a ForwardingReport.
 * PrettyReport keeps a reference to `out`, so the sink must outlive the report returned.
 */
#include "runner/report/report_factory.hpp"

#include <string>
#include <utility>
#include <vector>

#include "runner/report/forwarding_report.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/log_file.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terse_report.hpp"
#include "runner/report/xml_file_report.hpp"
#include "runner/report/xml_report.hpp"

namespace runner {
namespace {

std::unique_ptr<Report> format_report(const RunConfiguration& config, Sink& out, bool parallel,
                                      bool colour) {
    switch (config.format) {
        case OutputFormat::pretty:
            return std::make_unique<PrettyReport>(out, parallel, colour, config.time_limits);
        case OutputFormat::terse: return std::make_unique<TerseReport>(out, colour);
        case OutputFormat::json: return std::make_unique<JsonReport>(out, config.show_output);
        case OutputFormat::junit: return std::make_unique<XmlReport>(out, config.show_output);
    }
    return nullptr;
}

std::unique_ptr<Report> listing_report(const RunConfiguration& config, Sink& out) {
    switch (config.format) {
        case OutputFormat::terse: return std::make_unique<TerseReport>(out, false);
        case OutputFormat::json: return std::make_unique<JsonReport>(out, config.show_output);
        case OutputFormat::pretty:
        case OutputFormat::junit: break;
    }
    // Style and limits are fixed here because the listing operations of PrettyReport read neither.
    return std::make_unique<PrettyReport>(out, false, false, std::nullopt);
}

// Needs at least one report, which holds because both makers add the format's without a condition.
std::unique_ptr<Report> fed_together(std::vector<std::unique_ptr<Report>> reports) {
    if (reports.size() == 1) return std::move(reports.front());
    return std::make_unique<ForwardingReport>(std::move(reports));
}

}  // namespace

// Has to agree with format_report, which passes colour on to these two formats alone.
bool run_report_coloured(const RunConfiguration& config, bool colour_wanted) {
    return colour_wanted &&
           (config.format == OutputFormat::pretty || config.format == OutputFormat::terse);
}

// A run writes a result's log line before reporting it, a listing an entry's after listing it.
std::unique_ptr<Report> make_run_report(const RunConfiguration& config, Sink& out, bool parallel,
                                        bool colour) {
    std::vector<std::unique_ptr<Report>> reports;
    // Creating the log file is part of making this report, so a bad path raises here, before the
    // run has written anything.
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
