#!/usr/bin/env bash
# tools/test in a scratch copy of the tree, with every command it runs replaced by a stand-in:
# its last line names each stage with its test count, passed or failed, a failing or unbuilt
# stage does not stop the later ones, and it exits 0 only when all passed.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }
mkdir -p "$scratch/tree/tools" "$scratch/tree/web" "$scratch/bin"
cp "$source_dir/tools/test" "$scratch/tree/tools/"
for t in install-deps.sh install-web-deps.sh web; do
  printf '#!/bin/sh\nexit 0\n' > "$scratch/tree/tools/$t"
done
# cmake fails to build the preset named in BUILD_FAILS; ctest reports FAILED_TESTS failures for
# its preset; npm test reports three tests.
cat > "$scratch/bin/cmake" <<'STUB'
#!/bin/sh
[ "$1" = --build ] && [ "$3" = "${BUILD_FAILS:-}" ] && exit 1
exit 0
STUB
cat > "$scratch/bin/ctest" <<'STUB'
#!/bin/sh
total=$(cat "counts-$2")
failures=0
[ "$2" = "${FAILING:-}" ] && failures=2
echo "$((100 - 100 * failures / total))% tests passed, $failures tests failed out of $total"
[ "$failures" -eq 0 ]
STUB
cat > "$scratch/bin/npm" <<'STUB'
#!/bin/sh
printf '# tests 3\n# suites 0\n# pass 3\n# fail 0\n'
STUB
chmod +x "$scratch/tree/tools/"* "$scratch/bin/"*
echo 345 > "$scratch/tree/counts-dev"
echo 340 > "$scratch/tree/counts-asan"

check() {  # EXPECTED-STATUS EXPECTED-LAST-LINE [VAR=VALUE...]
  local want_status=$1 want_line=$2 status=0
  shift 2
  env PATH="$scratch/bin:$PATH" "$@" bash "$scratch/tree/tools/test" > "$scratch/out" 2>&1 ||
    status=$?
  [ "$status" -eq "$want_status" ] || { cat "$scratch/out" >&2; fail "exit $status, expected $want_status"; }
  [ "$(tail -1 "$scratch/out")" = "$want_line" ] ||
    { cat "$scratch/out" >&2; fail "last line: $(tail -1 "$scratch/out")"; }
}
check 0 "tools/test: dev: 345 tests passed; web: 3 tests passed; asan: 340 tests passed"
check 1 "tools/test: dev: 2 of 345 tests failed; web: 3 tests passed; asan: 340 tests passed" \
  FAILING=dev
check 1 "tools/test: dev: 345 tests passed; web: 3 tests passed; asan: build failed" \
  BUILD_FAILS=asan
echo "tools/test sums up every stage in its last line"
