# Sourced by the CI scripts. `stage NAME COMMAND...` runs COMMAND and prints its wall time and
# the CPU time (user + sys) of every process it started; `stage_summary` prints them all again,
# with the total, and warns when the total passes VELMORA_CPU_WARN_MINUTES (default 80): CI may run
# on a two-core machine with 90 minutes for the whole run.
_stage_lines=()
_stage_total=0

# Sets _stage_cpu to the CPU seconds of all finished children so far. `times` must run in this
# shell: inside $(...) it would report the subshell's own, empty, children.
_stage_read_cpu() {
  times >"$_stage_file"
  _stage_cpu="$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
                                printf "%.2f", s }' "$_stage_file")"
}

stage() {
  local name="$1"; shift
  _stage_file="$(mktemp)"
  local cpu0 wall0 rc=0
  _stage_read_cpu; cpu0="$_stage_cpu"; wall0="$(date +%s.%N)"
  "$@" || rc=$?
  _stage_read_cpu; rm -f "$_stage_file"
  local line
  line="$(awk -v n="$name" -v w0="$wall0" -v w1="$(date +%s.%N)" -v c0="$cpu0" -v c1="$_stage_cpu" -v rc="$rc" \
    'BEGIN { printf "%-10s wall %6.2f min   cpu %6.2f min%s", n, (w1 - w0) / 60, (c1 - c0) / 60, rc ? "   FAILED" : "" }')"
  echo "stage: $line"
  _stage_lines+=("$line")
  _stage_total="$(awk -v t="$_stage_total" -v c0="$cpu0" -v c1="$_stage_cpu" 'BEGIN { printf "%.2f", t + c1 - c0 }')"
  return "$rc"
}

stage_summary() {
  ((${#_stage_lines[@]})) || return 0
  echo "stage times (cpu = user + sys of every process the stage started; $(nproc) cores,$(uptime | sed 's/.*,\( *load\)/\1/')):"
  printf '  %s\n' "${_stage_lines[@]}"
  awk -v t="$_stage_total" -v w="${VELMORA_CPU_WARN_MINUTES:-80}" 'BEGIN {
    printf "total cpu %.2f min\n", t / 60
    if (t / 60 > w) printf "WARNING: total cpu %.2f min passes %d min: on a two-core machine this run nears CI'"'"'s 90-minute limit\n", t / 60, w }'
}
