#pragma once

// True when the machine's processor architecture is x86-64 or IA-64, the ones the client is
// made for.
bool Is64BitSystem();
