#pragma once
// The report a run or a listing writes to: the one the configuration's format picks, fed together
// with the log file when the configuration names one, and for a run with the XML report file.

#include <memory>

#include "runner/settings/config.hpp"
#include "runner/report/output.hpp"
#include "runner/report/report.hpp"

namespace runner {

// `parallel` and `colour` shape the console formats. Creates the log file, emptying an existing
// one; raises OutputError when it cannot. The XML report file is written when the run finishes.
std::unique_ptr<Report> make_run_report(const RunConfiguration& config, Sink& out, bool parallel,
                                        bool colour);

// Whether the run report of `config` is coloured when colour is wanted: the console formats are,
// the machine formats never.
bool run_report_coloured(const RunConfiguration& config, bool colour_wanted);

// Listings are never coloured, and the XML format lists in the human form. Creates the log file
// as a run does.
std::unique_ptr<Report> make_listing_report(const RunConfiguration& config, Sink& out);

}  // namespace runner
