#include "setup/setup_run.h"
#include "setup/win32api.h"

#include <windows.h>

// No window and no command line: one pass of checks, exit code 0.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    setup::Win32Api api;
    return setup::RunSetup(api);
}
