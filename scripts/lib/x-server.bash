# Sourced by the scripts that run the window tests against a virtual X server of their own.
# start_x_server LOG: starts Xvfb on a display it picks itself (.ci/run's too),
# exports DISPLAY and VELORA_REQUIRE_X11=1 for the tests, sets x_server_pid, and returns 1
# when the server does not accept clients within ten seconds.
start_x_server() {
  local display_file
  display_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >"$1" 2>&1 &
  x_server_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    rm -f "$display_file"
    echo "the X server did not start (log: $1)" >&2
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
  export VELORA_REQUIRE_X11=1
  rm -f "$display_file"
}

# stop_x_server: stops the server start_x_server started.
stop_x_server() {
  [ -n "${x_server_pid:-}" ] || return 0
  kill "$x_server_pid" 2>/dev/null || true
  wait "$x_server_pid" 2>/dev/null || true
  x_server_pid=""
}
