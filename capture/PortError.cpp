/*
 * Joins a fixed sentence and the cause into what().
 */
#include "capture/PortError.h"

CPortError::CPortError(const std::string& strCause)
    : std::runtime_error("The COM port stopped receiving and was closed: " + strCause) {}
