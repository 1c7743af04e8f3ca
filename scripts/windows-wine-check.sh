#!/usr/bin/env bash
# Runs the Windows build of scripts/windows-cross.sh under Wine and prints each result:
# the test suites that need no pseudo-terminal, one by one, and the installer script.
#
#   scripts/windows-wine-check.sh
# Environment: OUT (the Windows build, default <repo>/build-windows), WINEPREFIX
# (default <repo>/../cache/wine).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${OUT:-$repo/build-windows}
export WINEPREFIX=${WINEPREFIX:-$(dirname "$repo")/cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
bin=$OUT/bin
failed=0

result() { # NAME pass|fail|skip DETAIL
  printf '%-28s %-5s %s\n' "$1" "$(tr a-z A-Z <<<"$2")" "$3"
  [ "$2" != fail ] || failed=$((failed + 1))
}
timed() { # seconds of a command, into $took
  local t=$(date +%s%N)
  "$@"
  local rc=$?
  took=$(( ($(date +%s%N) - t) / 1000000 ))ms
  return $rc
}

[ -d "$bin" ] || { echo "no $bin: run scripts/windows-cross.sh first" >&2; exit 2; }

# A prefix of its own, made once.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timed wineboot --init >/dev/null 2>&1
  result "wine prefix" pass "made in $took: $WINEPREFIX"
fi
wine_ver=$(wine --version 2>/dev/null)

# The suites, offscreen, no display. Each writes its report to a file: under Wine 8
# QtTest's standard output does not reach a pipe or a file, its standard error does.
suites=$(find "$bin" -maxdepth 1 -name 'tst_*.exe' | sort)
if [ -n "$suites" ]; then
  reports=$OUT/wine-reports
  rm -rf "$reports"; mkdir -p "$reports"
  passed=0 bad=0 t0=$(date +%s%N)
  for exe in $suites; do
    name=$(basename "$exe" .exe)
    (cd "$bin" && QT_QPA_PLATFORM=offscreen timeout 300 wine "$exe" -o "$(winepath -w "$reports/$name.txt")",txt \
       >/dev/null 2>"$reports/$name.stderr")
    rc=$?
    totals=$(grep -a '^Totals:' "$reports/$name.txt" 2>/dev/null | sed 's/, [0-9]* blacklisted//')
    if [ $rc -eq 0 ]; then
      passed=$((passed + 1)); printf '    %-24s pass  %s\n' "$name" "$totals"
    else
      bad=$((bad + 1)); printf '    %-24s FAIL  %s (exit %d)\n' "$name" "$totals" "$rc"
      grep -a -A1 '^FAIL!' "$reports/$name.txt" | sed 's/^/        /'
    fi
  done
  took=$(( ($(date +%s%N) - t0) / 1000000 ))ms
  result "test suites ($wine_ver)" "$([ $bad -eq 0 ] && echo pass || echo fail)" \
    "$passed passed, $bad failed of $((passed + bad)) in $took; reports in $reports"
else
  result "test suites" fail "none built in $bin"
fi

# The installer script with the deployed runtime and, in the program's place, a test
# suite that needs it: makensis accepts the script, the installer installs silently (the
# files, the uninstall key, the start-menu entry), the installed executable runs, and the
# uninstaller takes all of it away again.
installer_check() {
  local stage=$OUT/installer-check key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\meterhost'
  local dir="$WINEPREFIX/drive_c/Program Files/meterhost"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/QRVL_PM2 Meter Host.lnk"
  rm -rf "$stage"; mkdir -p "$stage/files"
  cp "$bin"/*.dll "$bin/qt.conf" "$stage/files/" && cp -r "$bin"/platforms "$bin"/styles "$stage/files/" &&
    cp "$bin/tst_crc16.exe" "$stage/files/meterhost.exe" || { result "installer script" fail "staging failed"; return; }
  if ! makensis -V1 -DVERSION=0 -DFILES="$stage/files" -DICON="$repo/packaging/windows/meterhost.ico" \
       -DOUTFILE="$stage/check-win64.exe" "$repo/packaging/windows/meterhost.nsi" >"$stage/makensis.log" 2>&1; then
    result "installer script" fail "makensis failed: $stage/makensis.log"; return
  fi
  timed wine "$stage/check-win64.exe" /S
  local installed=$took
  if [ ! -f "$dir/meterhost.exe" ] || [ ! -f "$dir/uninstall.exe" ] || [ ! -f "$dir/platforms/qwindows.dll" ] ||
     ! wine reg query "$key" /v DisplayName >/dev/null 2>&1 || [ ! -f "$menu" ]; then
    result "installer script" fail "install incomplete in $dir"; return
  fi
  if ! (cd "$dir" && wine ./meterhost.exe -o 'C:\installer-check.txt,txt' >/dev/null 2>&1); then
    result "installer script" fail "the installed executable did not run"; return
  fi
  wine "$dir/uninstall.exe" /S
  local i
  for i in $(seq 1 30); do [ -d "$dir" ] || break; sleep 1; done  # the uninstaller runs from a copy of itself
  if [ -d "$dir" ] || wine reg query "$key" >/dev/null 2>&1 || [ -f "$menu" ]; then
    result "installer script" fail "uninstall left files, the key or the menu entry"; return
  fi
  result "installer script" pass "installed in $installed, ran, uninstalled (a test suite in the program's place)"
}
installer_check

if [ ! -f "$bin/meterhost-cli.exe" ]; then
  result "meterhost-cli read COM5" skip "meterhost-cli.exe was not built (no Qt SerialPort)"
  result "the window on COM5" skip "meterhost.exe was not built (no Qt SerialPort, no Qt Charts)"
  exit $((failed > 0))
fi
# The checks of the programs themselves (COM5, the window, the registry, the installer)
# are not written yet: no build here has had the Qt modules the programs need.
result "programs" fail "meterhost-cli.exe is built, but its checks are not written yet"
exit 1
