#include "serial/NewFile.h"

// The C library's exclusive mode is O_CREAT | O_EXCL underneath.
std::FILE* CreateNewFile(const std::string& strName) {
    return std::fopen(strName.c_str(), "wbx");
}
