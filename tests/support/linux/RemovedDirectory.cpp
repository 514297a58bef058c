/*
 * Linux lets a process remove its own empty working directory, so entering it comes first.
 */
#include "support/RemovedDirectory.h"

bool EnterRemovedDirectory(const std::filesystem::path& parent) {
    const std::filesystem::path gone = parent / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    return true;
}
