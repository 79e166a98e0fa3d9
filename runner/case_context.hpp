#pragma once
// Everything a running case has, in one place: where its prints go, whether they may be coloured,
// the name its failure notices give, and the scope that owns its tools' process groups and homes.
// The worker makes one when a case starts and closes it when the case ends.

#include <optional>
#include <string>

#include "platform/process_scope.hpp"
#include "runner/capture.hpp"
#include "runner/notice.hpp"

namespace runner {

class CaseContext {
public:
    // `captured`: where the case's prints go, or nullptr for the process's own streams.
    // `coloured`: whether the run's report is coloured, and so may be the case's output.
    CaseContext(NoticeIdentity notices, std::string* captured, bool coloured);
    ~CaseContext();
    CaseContext(const CaseContext&) = delete;
    CaseContext& operator=(const CaseContext&) = delete;

    // Ends what the case's tools left running and removes the homes it released, saying in the
    // case output when that was not the tools' own doing or did not work. The prints and notices
    // stay the case's until the context is destroyed.
    void close();

private:
    NoticeIdentity previous_notices_;
    CaseOutputColourScope colour_;
    std::optional<CaptureScope> capture_;
    platform::ProcessScope processes_;
};

}  // namespace runner
