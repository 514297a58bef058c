// What the device does alike on every platform; the rest is in its platform's file.
#include "serial/PortDevice.h"

bool CPortDevice::Open(const std::string& strDevice, std::int32_t nPort, std::uint32_t nRate) {
    return OpenLine(strDevice, nRate) && StartReader(nPort);
}

bool CPortDevice::StartReader(std::int32_t nPort) {
    if (StartReaderThread(nPort)) {
        return true;
    }
    Fail();
    return false;
}
