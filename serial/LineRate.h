// Line rates: the ones a user picks from, the default, and how a written rate is read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace LineRate {

// Over Bluetooth the radio sets the pace and any rate works; a camera on a USB-serial adapter
// needs its own.
constexpr std::uint32_t DEFAULT = 115200;
constexpr std::array<std::uint32_t, 12> STANDARD = {
    9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600, 1000000, 1500000, 2000000, 3000000};
// Well above what any UART runs at; a larger number is a typing error, not a rate.
constexpr std::uint32_t MAXIMUM = 50000000;

bool IsStandard(std::uint32_t nRate);

// Decimal digits alone, 1 to MAXIMUM; nothing else is a rate.
std::optional<std::uint32_t> Parse(std::string_view text);

// A device runs a rate it cannot make exactly at the nearest it can; within this a UART still
// reads every byte, beyond it the device did not take the rate.
bool IsNear(std::uint32_t nWanted, std::uint32_t nActual);

// The failure line when a device did not take the rate: "the device refused 3000000 baud: why".
std::string Refused(std::uint32_t nRate, const std::string& strWhy);

}  // namespace LineRate
