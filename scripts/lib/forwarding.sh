# Sourced by scripts that run a command and must keep hearing signals while it runs.
#   run_forwarding COMMAND...   runs it in the background, passes SIGINT, SIGTERM and SIGHUP on to
#                               it, waits until it has ended (a forwarded signal interrupts the
#                               wait, the command may still be ending) and sets forwarded_status
#                               to its exit status.
# A command in the foreground would not see a signal sent to the script alone; one in the
# background starts with SIGINT ignored, so it gets the default back.
run_forwarding() {
  ( trap - INT QUIT; exec "$@" ) &
  local command=$!
  local signal
  for signal in INT TERM HUP; do
    # shellcheck disable=SC2064 # the pid is fixed now
    trap "kill -$signal $command 2>/dev/null || true" "$signal"
  done
  while kill -0 "$command" 2>/dev/null; do
    wait "$command" || true
  done
  forwarded_status=0
  wait "$command" || forwarded_status=$?
  trap - INT TERM HUP
}
