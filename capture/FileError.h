// The error raised when an image file or a recording cannot be created or written.
#pragma once

#include <stdexcept>
#include <string>

// Carries the full path and the system's description of the cause; what() reads as a sentence
// for the error box.
class CFileError : public std::runtime_error {
public:
    CFileError(std::string strPath, std::string strCause);

    // An image the system would not create, with strHint, what the user may do about it, on a
    // line of its own after the sentence (none when empty).
    static CFileError Refused(std::string strPath, std::string strCause,
                              const std::string& strHint);

    // A recording that could not be begun.
    static CFileError CannotRecord(std::string strPath, std::string strCause);
    // A recording that stopped on a failure, kept up to its last whole picture.
    static CFileError RecordingStopped(std::string strPath, std::string strCause);

    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetCause() const { return m_strCause; }

private:
    CFileError(const std::string& strSentence, std::string strPath, std::string strCause);

    std::string m_strPath;
    std::string m_strCause;
};
