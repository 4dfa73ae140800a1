#!/usr/bin/env bash
# The installed program, started after one byte of data/config.xml was
# changed, shows message 108 under caption 109, writes nothing and exits with
# code 1.
#   installed_program_test.sh CMAKE BUILD_DIR WINDOW_DRIVER
# 1. The window driver runs the program's start-up over the installation
#    with the real message box (offscreen), reads the box and presses OK.
# 2. The installed program itself runs under Xvfb: its message box appears
#    as a dialog titled "Nuvella Connect" owned by the (hidden) main window;
#    Return answers it and the program must end with exit code 1.
set -euo pipefail
cmake=$1 build=$2 driver=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# In the sanitizer build: Qt WebEngine's and fontconfig's own code is not
# ours to report (as in tests/browser/sanitizer_options.cpp and
# tests/support/qt_leak_suppressions.cpp).
printf 'leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\n' >"$work/lsan.supp"
export ASAN_OPTIONS="new_delete_type_mismatch=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
folder=$work/installation
"$cmake" --install "$build" --prefix "$folder" >/dev/null

# One byte of the shipped configuration changed.
/usr/bin/python3 - "$folder/data/config.xml" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[len(data) // 2] ^= 0x01
open(path, "wb").write(bytes(data))
PY
listing() { (cd "$folder" && find . -printf '%p %s %T@\n' | sort); }
listing >"$work/before"

fail() { echo "FAIL: $*" >&2; exit 1; }
expected="message: Nuvella Connect|Some files or components are missing. Re-install the application and then try again."

# 1. The start-up path with the real message box.
code=0
out=$(QT_QPA_PLATFORM=offscreen timeout 120 "$driver" "$folder" startup 2>"$work/driver.err") || code=$?
[ "$code" -eq 1 ] || { cat "$work/driver.err" >&2; fail "driver exit code $code, expected 1"; }
[ "$out" = "$expected" ] || fail "driver saw: $out"
listing | diff "$work/before" - || fail "the start-up wrote files"

# 2. The installed program.
code=0
xvfb-run -a bash "$(dirname "$0")/../support/answer_window.sh" "$folder/nuvella-connect" owned key Return || code=$?
[ "$code" -eq 1 ] || fail "the installed program's exit code $code, expected 1"
listing | diff "$work/before" - || fail "the installed program wrote files"
echo "PASS"
