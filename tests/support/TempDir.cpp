#include "support/TempDir.h"

#include <atomic>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int ATTEMPTS = 100;

// The random part differs between processes; the counter makes names within one process
// differ even where the random device is weak.
std::string UniqueSuffix() {
    static std::atomic<unsigned> nCounter{0};
    std::random_device random;
    std::ostringstream suffix;
    suffix << std::hex << random() << random() << '_' << nCounter++;
    return suffix.str();
}

}  // namespace

CTempDir::CTempDir(const std::string& strTag) {
    const fs::path base = fs::temp_directory_path();
    for (int i = 0; i < ATTEMPTS; ++i) {
        const fs::path candidate = base / ("moravik_" + strTag + "_" + UniqueSuffix());
        // False when the name is taken: then another name is tried, never the taken one reused.
        if (fs::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw fs::filesystem_error("no free temporary directory name", base,
                               std::make_error_code(std::errc::file_exists));
}

CTempDir::~CTempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}
