#include "support/FileSizeLimit.h"

// Windows has no per-process limit on the size of a file.
CFileSizeLimit::CFileSizeLimit(std::uint64_t /*nBytes*/) {}

CFileSizeLimit::~CFileSizeLimit() = default;
