#include "capture/FileError.h"

#include <utility>

CFileError::CFileError(std::string strPath, std::string strCause)
    : std::runtime_error("Cannot save the image \"" + strPath + "\": " + strCause),
      m_strPath(std::move(strPath)),
      m_strCause(std::move(strCause)) {}
