// The desktop session's runtime directory (XDG_RUNTIME_DIR), where Qt keeps sockets and
// locks: runtime_dir_posix.cpp. Only the Qt program asks for it; the Windows program has no
// such directory.
#pragma once

namespace hakarin::platform {

// Started outside a desktop session (from cron, a plain ssh login, a service), the
// program finds no XDG_RUNTIME_DIR; Qt then falls back to a private directory of its own,
// $TMPDIR/runtime-<user>, and warns about it on stderr at every start. This provides the
// same directory, made private to the user, before Qt looks, so the start stays quiet. A
// directory of that name that is not the user's own is left to Qt (which then says so).
void ProvideRuntimeDirectory();

}  // namespace hakarin::platform
