// What a Windows serial port is, in a few words for the port list, from what the system's
// device set says of it. Pure functions: the win32 scan reads the facts, these choose the words,
// so the choice is tested on every platform.
#pragma once

#include <string>
#include <string_view>

namespace PortDescription {

// Which end of a Bluetooth serial link a port is. A paired device gives Windows two ports: the
// outgoing one calls the device, the incoming one waits for the device to call, which a camera
// never does, so it opens at once and then stays silent.
enum class ELinkSide { NotBluetooth, Outgoing, Incoming, Unknown };

struct BluetoothLink {
    ELinkSide eSide = ELinkSide::NotBluetooth;
    std::string strAddress;  // the remote device's, "00:1B:35:13:2A:47"; outgoing ports alone
};

// Reads the device instance id of a port ("BTHENUM\{00001101-...}_LOCALMFG&0002\7&2A8F0D8E&0&
// 001B35132A47_C00000000"). A Bluetooth serial port's id names the serial port service; the last
// twelve-digit hexadecimal field of its last part is the remote device's address, all zeros for
// an incoming port. A Bluetooth serial id without such a field is Unknown. Case does not matter.
BluetoothLink ReadBluetoothLink(std::string_view strInstanceId);

// What the device set says of one port; any field may be empty.
struct DeviceFacts {
    std::string strInstanceId;    // the device instance id
    std::string strFriendlyName;  // "USB Serial Port (COM3)"
    std::string strMaker;         // the driver's manufacturer, "FTDI"
};

// The words shown after a port's name: for a Bluetooth port which end of the link it is (an
// incoming one is marked as no use for a camera); otherwise the friendly name without the
// "(COMn)" it ends with, followed by the maker in brackets unless the name already says it or
// the maker is Windows' own placeholder. Empty when nothing is known.
std::string Describe(const DeviceFacts& facts);

}  // namespace PortDescription
