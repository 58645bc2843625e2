# What the command-line tests share: the CLI and the images they are given, a scratch
# folder removed at the end, and the checks. Sourced, with CLI MACHINES_DIR as $1 $2.
cli=$1
machines=$2
failures=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect CODE LABEL -- ARGS...: runs the CLI, keeps its output in $out/stdout, $out/stderr.
expect() {
  local want=$1 label=$2
  shift 3
  local code=0
  "$cli" "$@" >"$out/stdout" 2>"$out/stderr" || code=$?
  if [ "$code" -ne "$want" ]; then
    fail "$label: exit $code, expected $want ($(head -2 "$out/stderr"))"
    return 1
  fi
}
has() {  # FILE TEXT LABEL
  grep -qF -- "$2" "$out/$1" || fail "$3: \"$2\" not in $1"
}
hasnt() {  # FILE TEXT LABEL
  ! grep -qF -- "$2" "$out/$1" || fail "$3: \"$2\" in $1"
}
