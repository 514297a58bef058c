#include "support/RemovedDirectory.h"

// A process's working directory is open to the system, and an open directory cannot be removed.
bool EnterRemovedDirectory(const std::filesystem::path& /*parent*/) {
    return false;
}
