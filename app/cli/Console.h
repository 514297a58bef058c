// What moravik-capture needs of the console it runs in, each system its own way.
#pragma once

#include <cstdio>

#include "base/Outcome.h"

namespace Console {

// From now on Ctrl+C, SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break, the console window
// closing, and the user's session ending: logoff, shutdown, or the Restart Manager closing the
// program) only ask the run to stop; StopRequested tells. Main thread, once. A failure leaves the
// run unable to see some of these, and says which.
Outcome CatchStop();
// Any thread.
bool StopRequested();

// Whether pFile is a terminal a person watches.
bool IsTerminal(std::FILE* pFile);

// The program's lines are UTF-8: a console window shows them as such (Windows' console would read
// them in its own code page until the program ends); files and pipes get the bytes unchanged.
// Main thread, before anything is printed.
void Utf8Output();

// Standard output carries bytes as they are (Windows would turn LF into CR LF), and a reader that
// goes away is a failed write, not the end of the process. Main thread.
void BinaryStandardOutput();

}  // namespace Console
