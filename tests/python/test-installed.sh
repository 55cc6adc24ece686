#!/bin/sh
# SPDX-License-Identifier: MIT
# The module as installed: from a staged install of the build, run from another
# folder with no search path set, it finds the virtual port's library and the
# catalogs of its own installation. Then pip builds its wheel, offline, from a
# copy of the module's folder.
# Usage: test-installed.sh PYTHON BUILD SOURCE WORK
set -eu
python=$1 build=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
stage=$work/stage
cmake --install "$build" --prefix "$stage" >"$work/install.log"

shown=$(cd / && env -u LD_LIBRARY_PATH -u LPTPORT_LIBRARY -u LPTPORT_VIRTUAL -u LANGUAGE \
    -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" \
    PYTHONPATH="$stage/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import lptport
with lptport.Port(virtual=True) as port:
    port.data = 0x5A
    print(port.library_file)
    try:
        port.set("BUSY")
    except ValueError as error:
        print(error)
')
expected_library=$stage/lib/lptpanel/virtual/libio.so
library=$(printf '%s\n' "$shown" | sed -n 1p)
message=$(printf '%s\n' "$shown" | sed -n 2p)
[ "$library" = "$expected_library" ] || {
    echo "the installed module loaded '$library', not $expected_library" >&2
    exit 1
}
case $message in
"BUSY es una línea de estado"*) ;;
*)
    echo "the installed module's message is not from its installation's Spanish catalog: $message" >&2
    exit 1
    ;;
esac
data=$(XDG_RUNTIME_DIR="$work/runtime" LANGUAGE=en "$stage/bin/lptsim" | sed -n 1p)
[ "$data" = "data      90  01011010" ] || {
    echo "lptsim shows '$data' after the module wrote 0x5A" >&2
    exit 1
}

# setuptools writes its build folders beside the sources: build a copy.
cp -r "$source/python" "$work/source"
"$python" -m pip wheel --quiet --no-build-isolation --no-deps --no-index \
    --wheel-dir "$work/wheel" "$work/source" >"$work/pip.log" 2>&1 || {
    cat "$work/pip.log" >&2
    exit 1
}
wheel=$(ls "$work/wheel"/lptport-*.whl)
"$python" -m zipfile -l "$wheel" | awk 'NR > 1 { print $1 }' | grep '^lptport/' | sort >"$work/wheel.list"
printf '%s\n' lptport/__init__.py lptport/_errors.py lptport/_library.py lptport/_lines.py \
    lptport/_messages.py lptport/_port.py lptport/parallel.py lptport/py.typed | sort >"$work/expected.list"
diff -u "$work/expected.list" "$work/wheel.list" >&2 || {
    echo "the wheel does not hold the module's files as above" >&2
    exit 1
}
echo "installed module and wheel checked"
