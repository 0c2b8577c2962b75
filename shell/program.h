#pragma once

#include "shell/datamodulehost.h"

namespace shell {

// Name of the lock that keeps a second instance of the program from starting.
inline constexpr char kInstanceLockName[] = "zolt6.0";

// The estimating program from start to end: the single-instance guard (a second start hands its
// arguments to the first, which comes to the front and opens the estimate they name, and ends with
// 0; with 1 after saying so when the first does not answer), the splash window, the data module, the main
// window, the message loop and the clean-up. Returns the process exit code.
int RunProgram(int& argc, char** argv, const DataModuleHost& dataModule);

}  // namespace shell
