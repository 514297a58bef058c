// The numbers a folder's files carry in names of one template.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "capture/FileNameTemplate.h"

// The highest number of a name of nameTemplate in folder, -1 when there is none; nothing when
// the folder cannot be listed. The caller's thread.
std::optional<std::int32_t> HighestNumberIn(const std::filesystem::path& folder,
                                            const CFileNameTemplate& nameTemplate);

// The number after nNumber, 0 after the last there is.
std::int32_t NumberAfter(std::int32_t nNumber);
