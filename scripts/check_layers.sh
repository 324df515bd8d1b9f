#!/usr/bin/env bash
# Fails when a source file includes a header from a layer above its own. The layers, lowest first:
#
#   base         app/clock, app/text_format, app/money: no project includes but each other, usable from
#                every layer
#   data         the database layer
#   app          the session, settings, account sets and the shell (main window, form factory)
#   security     operators and rights (the shell reaches them through app/access_control.h)
#   documents    the documents and their windows (printing reached through document_print_hook.h)
#   reports      reports, ledgers, printing
#   maintenance  copies, backup, restore, clearing
#   cli          velmora-cli; src/main.cpp, the program itself, may use everything
#
# A lower layer that needs something of a higher one owns an interface the higher one registers with.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    app/clock.*|app/text_format.*|app/money.*) echo 0 ;;
    data/*) echo 1 ;;
    app/*) echo 2 ;;
    security/*) echo 3 ;;
    documents/*) echo 4 ;;
    reports/*) echo 5 ;;
    maintenance/*) echo 6 ;;
    cli/*|main.cpp) echo 7 ;;
    *) echo 99 ;;
  esac
}

status=0
while IFS= read -r file; do
  own=$(rank "$file")
  while IFS= read -r header; do
    [ -f "$header" ] || continue
    theirs=$(rank "$header")
    if [ "$own" -eq 0 ] && [ "$theirs" -ne 0 ]; then
      echo "$file includes $header: the base files include no project header"
      status=1
    elif [ "$theirs" -gt "$own" ]; then
      echo "$file includes $header from a layer above its own"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)

if [ "$status" -eq 0 ]; then
  echo "no upward includes"
fi
exit "$status"
