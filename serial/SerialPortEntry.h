// One of the machine's serial ports, as the port list gives it.
#pragma once

#include <cstdint>
#include <string>

// A port travels as its entry, from the list to the device: CnComm opens the device, and the
// window and moravik-capture name the port by the text. What the text reads like is each
// platform's policy, set by its scan.
struct SerialPortEntry {
    // The number in the text ("COM3"): on Windows the system's, on Linux the list's own; 0 for
    // a name that carries none. The port's notifications carry it.
    std::int32_t nPort = 0;
    std::string strName;    // the port's name as the system gives it
    std::string strDevice;  // the path CnComm opens
    std::string strText;    // the entry of the window's port list ("COM3 (rfcomm0)")
    // What the port is, in a few words shown after the text where the ports are listed but never
    // in the field ("USB Serial Port (FTDI)"); empty when the platform knows nothing more.
    std::string strDescription{};
};

// How a port reads where the ports are listed (the dropped list, moravik-capture --list-ports):
// its text, then what it is after a plain hyphen, which every console shows
// ("COM5 - Bluetooth, outgoing to ...").
inline std::string ListedText(const SerialPortEntry& entry) {
    return entry.strDescription.empty() ? entry.strText
                                        : entry.strText + " - " + entry.strDescription;
}
