// What the device does alike on every platform; the rest is in its platform's file.
#include "serial/PortDevice.h"

bool CPortDevice::Open(const std::string& strDevice, std::int32_t nPort) {
    return OpenLine(strDevice) && StartReader(nPort);
}

bool CPortDevice::StartReader(std::int32_t nPort) {
    if (StartReaderThread(nPort)) {
        return true;
    }
    Fail();
    return false;
}
