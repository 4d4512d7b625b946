#!/usr/bin/env bash
# Fails, listing them, when C++ files differ from what clang-format-14 makes of them with the
# repository's .clang-format. Reformats nothing: `clang-format-14 -i FILE` does that.
#   scripts/check-format.sh [SOURCE_DIR]
# Exits 77 (skipped) when clang-format-14 is not installed.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
format=clang-format-14
if ! command -v "$format" >/dev/null; then
    echo "$format is not installed: format not checked"
    exit 77
fi

# The tracked files; outside a git checkout, the sources as they lie, build trees left out.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
    mapfile -d '' files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) \
                                 -type f -print0 | sort -z)
fi

bad=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue # deleted but not yet staged
    "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("${file#./}")
done
if [ ${#bad[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (fix with: $format -i FILE...):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"
