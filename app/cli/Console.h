// What moravik-capture needs of the console it runs in, each system its own way.
#pragma once

#include <cstdio>

namespace Console {

// From now on Ctrl+C, SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break and the console
// window closing) only ask the run to stop; StopRequested tells. Main thread, once.
void CatchStop();
// Any thread.
bool StopRequested();

// Whether pFile is a terminal a person watches.
bool IsTerminal(std::FILE* pFile);

// Standard output carries bytes as they are (Windows would turn LF into CR LF), and a reader that
// goes away is a failed write, not the end of the process. Main thread.
void BinaryStandardOutput();

}  // namespace Console
