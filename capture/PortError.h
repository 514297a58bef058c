// The error raised when the serial port stopped receiving on its own.
#pragma once

#include <stdexcept>
#include <string>

// The controller has closed the port when it raises this; what() reads as a sentence for the
// error box.
class CPortError : public std::runtime_error {
public:
    explicit CPortError(const std::string& strCause);
};
