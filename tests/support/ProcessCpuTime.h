// The CPU time this process has used, every thread's user and system time together.
#pragma once

// Seconds so far; each system's file says how it reads them. Any thread.
double ProcessCpuSeconds();
