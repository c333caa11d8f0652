#pragma once

#include <string_view>

namespace hakarin {

// Says `message` on stderr as one line after "hakarin: ", as the program says everything
// there, and flushes it, so that a line is whole even when the program ends next.
void Notice(std::string_view message);

}  // namespace hakarin
