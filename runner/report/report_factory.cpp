#include "runner/report/report_factory.hpp"

#include <utility>
#include <vector>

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

std::unique_ptr<Report> forward_to(std::unique_ptr<Report> first,
                                   std::unique_ptr<Report> second) {
    std::vector<std::unique_ptr<Report>> reports;
    reports.push_back(std::move(first));
    reports.push_back(std::move(second));
    return std::make_unique<ForwardingReport>(std::move(reports));
}

}  // namespace

// A run writes a result's log line before reporting it, a listing an entry's after listing it.
std::unique_ptr<Report> make_run_report(const RunConfiguration& config, Sink& out, bool parallel,
                                        bool colour) {
    std::unique_ptr<Report> report = format_report(config, out, parallel, colour);
    if (!config.log_path) return report;
    return forward_to(std::make_unique<LogFileReport>(*config.log_path), std::move(report));
}

std::unique_ptr<Report> make_listing_report(const RunConfiguration& config, Sink& out) {
    std::unique_ptr<Report> report = listing_report(config, out);
    if (!config.log_path) return report;
    return forward_to(std::move(report), std::make_unique<LogFileReport>(*config.log_path));
}

}  // namespace runner
