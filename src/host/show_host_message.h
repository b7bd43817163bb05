// Message boxes for the user, owned by the host's main window.
#pragma once

#include <windows.h>

// A message box owned by the host's main window while it exists, else on its own; returns the
// answer.
int ShowHostMessage(const WCHAR* text, const WCHAR* caption, UINT style);
