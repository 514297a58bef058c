// The lines the user reads when a picture or a recording cannot be written.
#pragma once

#include <string>

#include "base/Outcome.h"

// Each names the full path and the system's description of the cause, as one sentence for the
// error box; nSystemCode is the errno behind the cause (0 when the system gave none).
namespace FileFailure {

Outcome Image(const std::string& strPath, const std::string& strCause, int nSystemCode);
// An image the system would not create, with strHint, what the user may do about it, on a line
// of its own after the sentence (none when empty).
Outcome ImageRefused(const std::string& strPath, const std::string& strCause,
                     const std::string& strHint, int nSystemCode);
// A recording that could not be begun.
Outcome CannotRecord(const std::string& strPath, const std::string& strCause, int nSystemCode);
// A recording that stopped on a failure, kept up to its last whole picture.
Outcome RecordingStopped(const std::string& strPath, const std::string& strCause, int nSystemCode);

}  // namespace FileFailure
