#include "snapshot/tool/case_home.hpp"

#include "golden/runner/capture.hpp"
#include "snapshot/settings/golden_settings.hpp"

namespace golden {

CaseHome::~CaseHome() {
    if (directory_.path().empty() || !settings().keep_home ||
        std::uncaught_exceptions() <= failures_at_start_) {
        return;
    }
    try {
        const std::string note = "note: the home was kept: " + directory_.path().string() + "\n";
        directory_.keep();
        runner::print_err(note);
    } catch (...) {
        // The home goes as usual; the case's own failure is what matters.
    }
}

}  // namespace golden
