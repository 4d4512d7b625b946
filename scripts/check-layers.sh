#!/usr/bin/env bash
# Fails when a layer includes from a layer above it, or from a Qt module it must not use. The
# libraries' links already stop <QWidget> in the reader; this also stops <QtWidgets/QWidget>
# and headers of our own layers, which the shared include root would let through.
#   scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# From layers.txt: what each layer links directly, and the Qt modules it must not include.
declare -A links=() banned=()
while IFS= read -r line; do
    [[ $line =~ ^([a-z]+):([^|]*)(\|(.*))?$ ]] || continue
    links[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    banned[${BASH_REMATCH[1]}]=${BASH_REMATCH[4]}
done <layers.txt
layers="${!links[*]}"

# A layer may include from itself and from every layer it links, directly or not.
below() {
    local layer
    for layer in ${links[$1]}; do
        echo "$layer"
        below "$layer"
    done
}
declare -A may=()
for layer in $layers; do
    may[$layer]="$layer $(below "$layer" | sort -u | tr '\n' ' ')"
done

status=0
for layer in $layers; do
    for file in $(find "$layer" -name '*.h' -o -name '*.cpp'); do
        while IFS= read -r inc; do
            top=${inc%%/*}
            case " $layers " in *" $top "*) ;; *) continue ;; esac
            case " ${may[$layer]} " in
                *" $top "*) ;;
                *) echo "$file: includes $inc, from a layer above $layer"; status=1 ;;
            esac
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
        for module in ${banned[$layer]:-}; do
            if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<$module(/|>)" "$file"; then
                echo "$file: includes $module, which $layer must not use"; status=1
            fi
        done
    done
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
