#pragma once
// What every tool does before its first step.

namespace host {

// Guards the standard streams, then installs the signal handling.
void StartUp();

}  // namespace host
