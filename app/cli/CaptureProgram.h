// moravik-capture from its arguments to its exit status, the same on every system: each system's
// entry point only turns its command line into UTF-8 first.
#pragma once

#include <string>
#include <vector>

// arguments: the options after the program's name, in UTF-8. Main thread, once.
int RunCapture(const std::vector<std::string>& arguments);
