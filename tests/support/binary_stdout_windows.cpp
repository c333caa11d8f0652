// Standard output of a Windows test program in binary mode from its start, so a line ends
// in LF alone, as on Linux: CTest reads the list of the cases from it.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const int kBinaryStdout = _setmode(_fileno(stdout), _O_BINARY);

}  // namespace
