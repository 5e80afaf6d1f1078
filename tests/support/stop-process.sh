# k76_stop PID: stops a process if it still runs, asked first and killed
# after 3 s (sourced by the test and benchmark scripts).
k76_stop() {
  local pid=$1
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
