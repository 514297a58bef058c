/*
 * Builds a temporary root with a dev directory and swaps the ttyUSB0 link inside it.
 */
#include "support/linux/DeviceRoot.h"

namespace fs = std::filesystem;

CDeviceRoot::CDeviceRoot() {
    fs::create_directory(m_dir.Path() / "dev");
}

std::string CDeviceRoot::PortLink() const {
    return (m_dir.Path() / "dev" / "ttyUSB0").string();
}

void CDeviceRoot::Link(const std::string& strTerminal) const {
    // Creating a link fails where the name exists; removing a missing one does no harm.
    fs::remove(PortLink());
    fs::create_symlink(strTerminal, PortLink());
}
