// What the device does alike on every platform; the rest is in its platform's file.
#include "serial/PortDevice.h"

Outcome CPortDevice::Open(const std::string& strDevice, std::int32_t nPort, std::uint32_t nRate) {
    Outcome outcome = OpenLine(strDevice, nRate);
    return outcome ? StartReader(nPort) : outcome;
}

Outcome CPortDevice::StartReader(std::int32_t nPort) {
    return StartReaderThread(nPort);
}
