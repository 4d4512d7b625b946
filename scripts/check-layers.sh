#!/usr/bin/env bash
# Fails when a layer includes from a layer above it, or from a Qt module it must not use. The
# libraries' links already stop <QWidget> in the reader; this also stops <QtWidgets/QWidget>
# and headers of our own layers, which the shared include root would let through.
#   scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# layer: the layers it may include from (itself first)
declare -A may=(
    [catalogue]="catalogue"
    [rtf]="rtf"
    [platform]="platform rtf"
    [viewer]="viewer platform rtf"
    [about]="about platform rtf"
    [search]="search viewer catalogue platform rtf"
    [app]="app search about viewer catalogue platform rtf"
)
# layer: Qt modules it must not include
declare -A banned=(
    [catalogue]="QtGui QtWidgets QtPrintSupport"
    [rtf]="QtWidgets QtPrintSupport"
)
layers="${!may[*]}"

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
