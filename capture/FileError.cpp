/*
 * Builds the exception for an image or recording that cannot be written. Each factory composes its
 * own sentence and passes it to the private constructor, which keeps the path and the cause apart
 * from what().
 */
#include "capture/FileError.h"

#include <utility>

// The sentence is made from copies: the arguments' order of evaluation is not fixed.
CFileError::CFileError(std::string strPath, std::string strCause)
    : CFileError("Cannot save the image \"" + strPath + "\": " + strCause, strPath, strCause) {}

CFileError::CFileError(const std::string& strSentence, std::string strPath, std::string strCause)
    : std::runtime_error(strSentence),
      m_strPath(std::move(strPath)),
      m_strCause(std::move(strCause)) {}

CFileError CFileError::Refused(std::string strPath, std::string strCause,
                               const std::string& strHint) {
    // The sentence is finished before the return moves strPath and strCause, which it is made
    // from.
    std::string strSentence = "Cannot save the image \"" + strPath + "\": " + strCause;
    if (!strHint.empty()) {
        strSentence += "\n" + strHint;
    }
    return CFileError(strSentence, std::move(strPath), std::move(strCause));
}

CFileError CFileError::CannotRecord(std::string strPath, std::string strCause) {
    std::string strSentence = "Cannot record into \"" + strPath + "\": " + strCause;
    return CFileError(strSentence, std::move(strPath), std::move(strCause));
}

CFileError CFileError::RecordingStopped(std::string strPath, std::string strCause) {
    // The text after the cause supplies the full stop, so a cause that ends in one would show two.
    const std::string strSentence = "The recording \"" + strPath + "\" stopped: " + strCause +
                                    ". It plays up to its last whole picture.";
    return CFileError(strSentence, std::move(strPath), std::move(strCause));
}
