// Saves every received frame as the next numbered file in the working directory.
#pragma once

#include <cstdint>
#include <string>

// Writes each frame unchanged into "Moravik_<n>.jpg", numbered from 0 in each run. A file that
// exists already is never replaced: its number is passed over and counting goes on after it.
//
// Window thread only.
class CFrameStore {
public:
    // Writes length bytes from bytes in one write and closes the file. Returns true; a file
    // that cannot be created, written or closed raises CFileError with the full path and the
    // cause, after the file is closed. Every number tried is used up, saved or not.
    bool SaveFrame(const std::uint8_t* bytes, std::int32_t length);

    static std::string FileName(std::int32_t nNumber);

private:
    std::int32_t m_nNextNumber = 0;
};
