#!/bin/sh
# tools/check-layers on a copy of the source tree: the copy passes as it is, and fails, naming the
# file, once the battle includes a menu header or the menus include a battle header again.
# Usage: tests/layers/cycle_test.sh SOURCE_DIR
src=${1:?usage: cycle_test.sh SOURCE_DIR}
tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT INT TERM

for folder in app battle menus program engine engine/sdl engine/headless engine/web; do
  [ -d "$src/$folder" ] || continue
  mkdir -p "$tmp/$folder"
  find "$src/$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) \
    -exec cp {} "$tmp/$folder/" \;
done

if ! out=$("$src/tools/check-layers" "$tmp" 2>&1); then
  printf 'the unchanged copy fails:\n%s\n' "$out"
  exit 1
fi

# caught FILE HEADER: FILE including HEADER must fail the check, on a line naming FILE.
caught() {
  file=$1 header=$2
  cp "$tmp/$file" "$tmp/$file.kept"
  printf '#include "%s"\n' "$header" >>"$tmp/$file"
  if out=$("$src/tools/check-layers" "$tmp" 2>&1); then
    echo "not caught: $file including $header"
    exit 1
  fi
  if ! printf '%s\n' "$out" | grep -q "^$file:[0-9]*:#include \"$header\""; then
    printf 'the failure does not name %s including %s:\n%s\n' "$file" "$header" "$out"
    exit 1
  fi
  mv "$tmp/$file.kept" "$tmp/$file"
}

caught battle/choices.cpp menus/stage.h
caught battle/choices.cpp menus/titlescene.h
caught menus/stage.cpp battle/HelloWorld.h
caught menus/screens.cpp battle/rules.h
echo "the battle and the menus stay apart both ways"
