// moravik-capture's entry point: arguments come as the terminal sent them, UTF-8.
#include <string>
#include <vector>

#include "app/cli/CaptureProgram.h"

int main(int argc, char* argv[]) {
    return RunCapture(std::vector<std::string>(argv + 1, argv + argc));
}
