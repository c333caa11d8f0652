#include "platform/runtime_dir.h"

namespace hakarin::platform {

// Windows has no runtime directory of the session; Qt does not look for one there.
void ProvideRuntimeDirectory() {}

}  // namespace hakarin::platform
