// One of the machine's serial ports, as the port list gives it.
#pragma once

#include <cstdint>
#include <string>

// The number is data beside the text: CnComm opens by the number, the window lists the text.
// What the text reads like is each platform's policy, set by its scan.
struct SerialPortEntry {
    std::int32_t nPort = 0;  // 1 to 1024, or 0 for a name that carries no port number
    std::string strName;     // the port's name as the system gives it
    std::string strDevice;   // the path CnComm opens
    std::string strText;     // the entry of the window's port list ("COM3 (rfcomm0)")
};
