# Sourced by scripts/stress. watch_for_hangs PATTERN SECONDS FOLDER: every 15 seconds, writes
# the threads' stacks of each process whose command line starts with PATTERN and that has run
# for more than SECONDS into FOLDER/hang-<pid>.txt, once per process, so a test that hangs
# leaves what it was waiting on before ctest's time-out kills it. Needs gdb; does nothing
# without it. Runs until killed.
watch_for_hangs() {
  local pattern="$1" limit="$2" folder="$3" pid age
  command -v gdb >/dev/null 2>&1 || return 0
  while true; do
    for pid in $(pgrep -f "^$pattern" 2>/dev/null); do
      age=$(ps -o etimes= -p "$pid" 2>/dev/null | tr -d ' ')
      [ -n "$age" ] && [ "$age" -gt "$limit" ] || continue
      [ -e "$folder/hang-$pid.txt" ] && continue
      { ps -o args= -p "$pid"; timeout 120 gdb -q -batch -p "$pid" -ex 'info threads' -ex 'thread apply all bt 30'; } \
        >"$folder/hang-$pid.txt" 2>&1 || true
    done
    sleep 15
  done
}
