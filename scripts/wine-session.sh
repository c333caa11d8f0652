# Sourced by the scripts that run the Windows programs under Wine (scripts/test-windows.sh,
# tests/win32/installer_test.sh): an Xvfb display of the run's own, and one Wine server
# for the whole run. WINEPREFIX is set by the caller.

# Starts Xvfb on a free display, exports DISPLAY, and ends it (and the prefix's Wine
# server) when the script exits.
wine_session_display() {
  wine_session_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$wine_session_display_file" \
    >/dev/null 2>&1 &
  wine_session_xvfb_pid=$!
  trap wine_session_stop EXIT
  for _ in $(seq 100); do
    [[ -s "$wine_session_display_file" ]] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$wine_session_display_file")"
}

# Ends the prefix's Wine server, and the display if one was started.
wine_session_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n "${wine_session_xvfb_pid:-}" ]]; then
    kill "$wine_session_xvfb_pid" 2>/dev/null || true
    rm -f "$wine_session_display_file"
    wine_session_xvfb_pid=
  fi
}

# After the prefix is made and set up: one Wine server for the whole run, instead of one
# start per program (settings such as the graphics driver are read when it starts). Its
# system programs (services, the desktop) start now, on /dev/null: started by a test
# program they would inherit its output pipe and keep CTest waiting for its end.
wine_session_server() {
  wineserver -k
  timeout 60 wineserver -w
  wineserver -p
  timeout 60 wine cmd /c exit </dev/null >/dev/null 2>&1
}
