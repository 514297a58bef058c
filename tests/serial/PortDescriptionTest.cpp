/*
 * Checks how a port's device facts become the short text that describes it. ReadBluetoothLink
 * sorts an instance id into an outgoing, incoming, unknown or non-Bluetooth link and yields the
 * remote address for outgoing ones; Describe builds its text from the id, the friendly name and
 * the maker. Both tests share the ids below, so the side read in the first can be compared with
 * the wording in the second.
 */
#include <gtest/gtest.h>

#include <string>

#include "serial/PortDescription.h"

using PortDescription::DeviceFacts;
using PortDescription::ELinkSide;

namespace {
// The last part holds the remote address as twelve hexadecimal digits before the final underscore:
// 001B35132A47 is read as 00:1B:35:13:2A:47.
constexpr const char* OUTGOING =
    "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2A8F0D8E&0&001B35132A47_"
    "C00000000";
// Twelve zeros in the address field mean no remote device, which makes the port incoming.
constexpr const char* INCOMING =
    "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\\7&2A8F0D8E&0&000000000000_"
    "00000000";
// The same name is given to both sides, so the expected texts can differ only through the id.
constexpr const char* BLUETOOTH_NAME = "Standard Serial over Bluetooth link (COM5)";
}  // namespace

// Unknown is kept apart from NotBluetooth: its ids do name the serial port service, but no full
// address can be read from them. Letter case does not matter on input, and the address comes out
// in upper case.
TEST(PortDescription, ReadsWhichEndOfABluetoothLinkAPortIs) {
    const struct {
        const char* szId;
        ELinkSide eSide;
        const char* szAddress;
    } cases[] = {
        {OUTGOING, ELinkSide::Outgoing, "00:1B:35:13:2A:47"},
        {INCOMING, ELinkSide::Incoming, ""},
        // A device's own vendor part, lower case, and the address as the very last field.
        {"bthenum\\{00001101-0000-1000-8000-00805f9b34fb}_vid&0001005d_pid&223b\\8&2d3f0a8c&0&"
         "98d331f5abcd_c00000000",
         ELinkSide::Outgoing, "98:D3:31:F5:AB:CD"},
        {"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\\7&1D80ECD3&0_"
         "000000000000",
         ELinkSide::Incoming, ""},
        // Another Bluetooth service is no serial port link.
        {"BTHENUM\\{0000110E-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2A8F0D8E&0&"
         "001B35132A47_C00000000",
         ELinkSide::NotBluetooth, ""},
        {"USB\\VID_0403&PID_6001\\A50285BI", ELinkSide::NotBluetooth, ""},
        {"ACPI\\PNP0501\\1", ELinkSide::NotBluetooth, ""},
        {"", ELinkSide::NotBluetooth, ""},
        // Malformed: no instance part, an address one digit short or not hexadecimal.
        {"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002", ELinkSide::Unknown, ""},
        {"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2A8F0D8E&0&"
         "001B35132A4_C00000000",
         ELinkSide::Unknown, ""},
        {"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&2A8F0D8E&0&"
         "001B35132AXY_C00000000",
         ELinkSide::Unknown, ""},
        {"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\", ELinkSide::Unknown, ""},
    };
    for (const auto& c : cases) {
        const PortDescription::BluetoothLink link = PortDescription::ReadBluetoothLink(c.szId);
        EXPECT_EQ(link.eSide, c.eSide) << c.szId;
        EXPECT_EQ(link.strAddress, c.szAddress) << c.szId;
    }
}

// For other ports the trailing port number is dropped from the name and the maker added in
// parentheses: "USB Serial Port (COM3)" with "FTDI" gives "USB Serial Port (FTDI)". Other
// parentheses stay, as in "Serial (a) (b)". A name that is only a port number, with a blank maker,
// leaves an empty text.
TEST(PortDescription, DescribesEachKindOfPort) {
    const struct {
        DeviceFacts facts;
        const char* szDescription;
    } cases[] = {
        {{OUTGOING, BLUETOOTH_NAME, "Microsoft"}, "Bluetooth, outgoing to 00:1B:35:13:2A:47"},
        {{INCOMING, BLUETOOTH_NAME, "Microsoft"}, "Bluetooth, incoming: not for cameras"},
        {{"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}", BLUETOOTH_NAME, ""}, "Bluetooth"},
        {{"USB\\VID_0403&PID_6001\\A50285BI", "USB Serial Port (COM3)", "FTDI"},
         "USB Serial Port (FTDI)"},
        // The maker already named, or Windows' placeholder for its own drivers.
        {{"USB\\VID_1A86&PID_7523\\5&1234&0&2", "USB-SERIAL CH340 (COM4)", "wch.cn"},
         "USB-SERIAL CH340 (wch.cn)"},
        {{"USB\\VID_067B&PID_2303\\6&1", "Prolific USB-to-Serial Comm Port (COM6)", "Prolific"},
         "Prolific USB-to-Serial Comm Port"},
        {{"ACPI\\PNP0501\\1", "Communications Port (COM1)", "(Standard port types)"},
         "Communications Port"},
        // Only part of what is wanted known.
        {{"USB\\VID_0403&PID_6001\\X", "", "FTDI"}, "FTDI"},
        {{"USB\\VID_0403&PID_6001\\X", "Serial (a) (b)", ""}, "Serial (a) (b)"},
        {{"", "", ""}, ""},
        {{"ROOT\\PORTS\\0000", "(COM9)", "  "}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortDescription::Describe(c.facts), c.szDescription) << c.facts.strInstanceId;
    }
}
