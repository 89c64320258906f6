#pragma once

// Every shared variable as the library left it at load time, kept and put
// back: the suites and the fuzz targets start each case from it.

// Remembers every shared variable as it is now; the suites do it once before
// any test runs.
void rememberLoadTimeState();
// Puts every shared variable, path string and the save directory back to
// their remembered values.
void restoreLoadTimeState();
