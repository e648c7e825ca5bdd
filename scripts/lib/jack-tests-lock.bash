# Sourced by the scripts that run the JACK tests. JACK's tools give their clients fixed names
# ("lsp", "jack_capture"), and libjack puts the socket on which a client hears its server at a
# path made of the client's name and the user only, not the server's: two runs that play their
# JACK tests at the same time, each on a server of its own, can take each other's sockets, and
# a client then fails to open or hears nothing from its server. So a run plays its JACK tests
# only while no other run of the same user plays its own.
jack_tests_lock_file="/dev/shm/velora-jack-tests-$(id -u).lock"

# with_jack_tests_lock COMMAND...: runs COMMAND under the lock and returns its status.
with_jack_tests_lock() {
  flock "$jack_tests_lock_file" "$@"
}

# take_jack_tests_lock, give_jack_tests_lock: the same around a stretch of a script.
take_jack_tests_lock() {
  exec {jack_tests_lock_fd}>"$jack_tests_lock_file"
  flock "$jack_tests_lock_fd"
}
give_jack_tests_lock() {
  flock -u "$jack_tests_lock_fd"
  exec {jack_tests_lock_fd}>&-
}
