// The Windows program.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/console.h"
#include "win32/program.h"

int main(int argc, char** argv) {
  // A program without a console of its own writes to the streams it was given; started
  // from a console, to that console.
  if (::GetStdHandle(STD_ERROR_HANDLE) == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
    static_cast<void>(std::freopen("CONOUT$", "w", stdout));  // best effort: no console, no text
    static_cast<void>(std::freopen("CONOUT$", "w", stderr));
  }
  hakarin::platform::WriteStandardStreamsAsBytes();
  // The windows are laid out in the screen's own pixels, the fonts drawn at its resolution.
  ::SetProcessDPIAware();

  const std::vector<std::string> args = hakarin::platform::CommandLineArguments(argc, argv);
  hakarin::win32::Win32Toolkit toolkit;
  return hakarin::RunProgram(toolkit, {args.begin(), args.end()});
}
