# Shared by the standalone program's test scripts (sourced).

# Asked for a window manager (K76_WINDOW_MANAGER): one must really run.
if [ -n "${K76_WINDOW_MANAGER:-}" ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "a window manager was asked for but none runs" >&2
  exit 1
fi
