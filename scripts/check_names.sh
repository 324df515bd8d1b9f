#!/usr/bin/env bash
# Lists function names under src/ that differ only in letter case (SaveDocument beside saveDocument):
# one of the two has to go (docs/naming.md). A class and the accessor that returns it (Session and
# session()) are not such a pair. The script fails on every such pair.
set -euo pipefail
cd "$(dirname "$0")/../src"

sources=$(find . -name '*.cpp' -o -name '*.h')
# Types: class, struct and enum names.
types=$(cat $sources | grep -oE '\b(class|struct|enum class|enum)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*' | awk '{print $NF}' | sort -u)
# Functions declared in the headers: "<type> name(" at the start of a declaration.
functions=$(find . -name '*.h' -exec cat {} + | sed 's|//.*||; s/"[^"]*"//g' \
  | grep -oE '^[[:space:]]*((static|virtual|inline|explicit|constexpr|friend)[[:space:]]+)*[A-Za-z_][A-Za-z0-9_:<>,]*[[:space:]*&]+[A-Za-z_][A-Za-z0-9_]*\(' \
  | sed -E 's/.*[[:space:]*&]([A-Za-z_][A-Za-z0-9_]*)\($/\1/' | grep -vxF -f <(printf '%s\n' $types) | sort -u)

status=0
while read -r lower spellings; do
  [ -n "$spellings" ] || continue
  echo "names differing only in case: $spellings"
  status=1
done < <(printf '%s\n' $functions | awk '{l=tolower($0); a[l]=a[l]" "$0; n[l]++} END {for (k in n) if (n[k]>1) print k, a[k]}' | sort)

[ "$status" -eq 0 ] && echo "no names differing only in case"
exit "$status"
