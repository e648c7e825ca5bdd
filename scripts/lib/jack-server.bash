# Sourced by the scripts that run the JACK tests against a server of their own.
# start_jack_server NAME LOG: starts a dummy-driver JACK server named NAME (as .ci/run
# starts its own), exports JACK_DEFAULT_SERVER=NAME for the tests and their tools, sets
# jack_server_pid, and returns 1 when the server does not come up within ten seconds or
# the name is already taken by a server of someone else's.
start_jack_server() {
  export JACK_DEFAULT_SERVER="$1"
  export JACK_NO_AUDIO_RESERVATION=1
  export VELORA_REQUIRE_JACK=1
  "$(dirname "${BASH_SOURCE[0]}")/jack-registry-clean" || true
  jackd -n "$1" --no-realtime -t 5000 -d dummy -r 48000 -p 256 >"$2" 2>&1 &
  jack_server_pid=$!
  for _ in $(seq 1 50); do
    if ! kill -0 "$jack_server_pid" 2>/dev/null; then
      echo "the JACK server \"$1\" did not start (log: $2)" >&2
      jack_server_pid=""
      return 1
    fi
    jack_lsp >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "the JACK server \"$1\" did not start (log: $2)" >&2
  return 1
}

# stop_jack_server: stops the server start_jack_server started. A server whose shutdown
# hangs on a client that never answers is killed after ten seconds, and the shared-memory
# files of its name are removed.
stop_jack_server() {
  [ -n "${jack_server_pid:-}" ] || return 0
  kill "$jack_server_pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$jack_server_pid" 2>/dev/null || { jack_server_pid=""; return 0; }
    sleep 0.2
  done
  kill -KILL "$jack_server_pid" 2>/dev/null || true
  wait "$jack_server_pid" 2>/dev/null || true
  rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_* /dev/shm/jack_"$JACK_DEFAULT_SERVER"_*
  jack_server_pid=""
}
