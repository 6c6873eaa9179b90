#pragma once
// The running program holds the betting codes and the partner and mail passwords in clear in its
// memory; a core file or another user's debugger would read them from there.

namespace platform {

// Marks the process not dumpable (no core file, no ptrace by other processes of the user) and
// sets its core size limit to zero, for the process and the programs it starts. Answers whether
// both took effect. Called once at start, before any secret is read.
bool KeepSecretsOutOfCoreDumps();

}  // namespace platform
