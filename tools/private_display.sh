# A private Xvfb display for the scripts that drive the real window (sourced, not run).
# start_private_display FOLDER SCREEN: starts Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH)
# and its own cookie in FOLDER, exports DISPLAY and XAUTHORITY and sets xvfb to its process id.
# The caller defines fail MESSAGE, which must not return.
start_private_display() {
  local folder=$1 screen=$2 cookie i
  # The cookie names no display (Xvfb picks the number), so it matches whichever one that is.
  cookie=$(mcookie 2>/dev/null || od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
    xauth -q -f "$folder/auth" nmerge - 2>/dev/null || fail "xauth could not write the cookie"
  export XAUTHORITY="$folder/auth"
  Xvfb -displayfd 1 -auth "$folder/auth" -screen 0 "$screen" -nolisten tcp \
    >"$folder/display" 2>"$folder/xvfb.log" &
  xvfb=$!
  for ((i = 0; ; i++)); do
    [ -s "$folder/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended at start: $(tail -n 3 "$folder/xvfb.log")"
    [ $i -ge 100 ] && fail "Xvfb did not start within 10 s"
    sleep 0.1
  done
  DISPLAY=:$(tr -dc 0-9 <"$folder/display")
  export DISPLAY
}

# wait_for_window NAME PROCESS: sets window to the first visible window titled exactly NAME,
# waiting up to 10 s while PROCESS lives.
wait_for_window() {
  local i
  for ((i = 0; ; i++)); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    kill -0 "$2" 2>/dev/null || fail "the program ended before its window appeared"
    [ $i -ge 100 ] && fail "no window titled $1 was mapped within 10 s"
    sleep 0.1
  done
}
