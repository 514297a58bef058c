// The far end of the serial link in the Windows tests: a COM port that the test program reads
// and writes directly, and the switches of the link that serial-link.sh sets up.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The COM number in the environment variable strName, if the test runs on a link.
std::optional<std::int32_t> LinkPort(const char* strName);

// Ends the link's socat, which hangs up both ends; true once it is gone.
bool CutLink();
// Puts a new pair of terminals under the link's two COM names; true once they are there.
bool RenewLink();

class CPeerPort {
public:
    CPeerPort() = default;
    ~CPeerPort();
    CPeerPort(const CPeerPort&) = delete;
    CPeerPort& operator=(const CPeerPort&) = delete;

    // Opens \\.\COM<nPort> with reads that return as soon as anything is there.
    bool Open(std::int32_t nPort);
    // Writes every byte or fails.
    bool WriteAll(const std::vector<std::uint8_t>& data);
    // Reads until nCount bytes came or the time is up.
    std::vector<std::uint8_t> Read(std::size_t nCount, std::chrono::milliseconds limit);

private:
    HANDLE m_hPort = INVALID_HANDLE_VALUE;
};
