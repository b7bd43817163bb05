// Decimal text of an unsigned 32-bit number, for the total line.
#pragma once

#include <windows.h>

// Writes the decimal digits of value at destination, without a NUL; returns the end.
WCHAR* AppendDecimal(DWORD value, WCHAR* destination);
