// One reading of one port, as every output of zelt-read shows it.
#pragma once

#include "tools/zelt-read/clock_text.h"

#include "probe/ProbeConversation.h"

#include <optional>
#include <string>

namespace zelt_read {

enum class ReadFailure { no_probe, no_reply, device_gone, garbled };

// "no probe", "no reply", "device gone", "garbled": the words of the logs.
const char* failure_text(ReadFailure failure);
// "no_probe", "no_reply", "device_gone", "garbled": the reason label of the metrics.
const char* failure_label(ReadFailure failure);

inline constexpr ReadFailure k_all_failures[] = {ReadFailure::no_probe, ReadFailure::no_reply,
                                                 ReadFailure::device_gone, ReadFailure::garbled};

struct ReadingRecord {
    WallTime time; // when the reading started
    std::string port;
    std::optional<ProbeBinaryReading> binary; // when asked for and answered
    std::optional<std::string> ascii;         // when asked for and answered
    std::optional<ReadFailure> failure;       // the first part that failed; nothing after it

    bool failed() const { return failure.has_value(); }
};

} // namespace zelt_read
