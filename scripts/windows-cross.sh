#!/usr/bin/env bash
# Builds the Windows program on Debian: Qt 6.4 from Debian's own source packages,
# cross-compiled with MinGW-w64 into a cache folder outside the work tree (reused
# when present), then meterhost.exe, meterhost-cli.exe and the test suites that
# need no pseudo-terminal, the DLLs and plugins beside them, and an NSIS installer.
#
#   scripts/windows-cross.sh [STEP...]     steps: deps fetch qt app deploy installer
#                                           (all of them, in that order, by default)
# Environment:
#   CACHE   Qt sources, Qt build and the cross Qt   (default: <repo>/../cache/qt-mingw)
#   OUT     the Windows build of the program        (default: <repo>/build-windows)
#   JOBS    parallel jobs                            (default: nproc)
# Exit code 3: the steps ran, but a program could not be built (its Qt modules missing).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE=${CACHE:-$(dirname "$repo")/cache/qt-mingw}
OUT=${OUT:-$repo/build-windows}
JOBS=${JOBS:-$(nproc)}
QT_VERSION=6.4.2
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
prefix=$CACHE/qt-$QT_VERSION-mingw64
export QT_MINGW_PREFIX=$prefix
mingw_sys=/usr/lib/gcc/x86_64-w64-mingw32

case $CACHE/ in "$repo"/*) echo "CACHE must lie outside the work tree" >&2; exit 2 ;; esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

step_started=0
step() {
  step_name=$1
  step_started=$(date +%s)
  echo "=== $step_name: started $(date -u +%H:%M:%S) UTC, $JOBS jobs, $(nproc) cores"
}
incomplete=() # what could not be built; the script then ends with exit code 3
step_done() {
  local s=$(( $(date +%s) - step_started ))
  printf '=== %s: done in %dm%02ds\n' "$step_name" $((s / 60)) $((s % 60))
}

step_deps() {
  step deps
  local packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine nsis dpkg-dev cmake ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-l10n-tools qt6-tools-dev
    xvfb socat imagemagick fonts-wqy-microhei
  )
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # The Qt sources come from bookworm's source packages, which need a deb-src entry.
  local src=/etc/apt/sources.list.d/meterhost-bookworm-src.sources
  local update=0
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src .* bookworm ' /etc/apt/sources.list; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      | as_root tee "$src" >/dev/null
    update=1
  fi
  if [ ${#missing[@]} -gt 0 ] || [ $update -eq 1 ]; then
    as_root apt-get update -q
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  step_done
}

src_dir() { # the unpacked source folder of a Debian source package
  find "$CACHE/src" -maxdepth 1 -type d -name "$1-*" | sort | tail -n1
}

step_fetch() {
  step fetch
  mkdir -p "$CACHE/src"
  local pkg missing=()
  for pkg in qt6-base qt6-serialport qt6-charts qt6-tools; do
    if [ -z "$(src_dir "$pkg")" ]; then
      (cd "$CACHE/src" && apt-get source -q "$pkg/bookworm") || true
    fi
    if [ -n "$(src_dir "$pkg")" ]; then
      echo "$pkg: $(src_dir "$pkg")"
    else
      echo "$pkg: NOT FETCHED (apt-get source failed)"
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] || echo "fetch: missing ${missing[*]}; the later steps build what the others allow"
  step_done
}

# One Qt module, configured and built once; a module whose install stamp is there is skipped.
build_module() {
  local pkg=$1; shift
  local src build stamp=$prefix/.installed-$pkg
  if [ -f "$stamp" ]; then echo "$pkg: already in $prefix"; return; fi
  src=$(src_dir "$pkg")
  if [ -z "$src" ]; then
    [ "$pkg" != qt6-base ] || { echo "qt6-base: no source under $CACHE/src (run the fetch step)" >&2; exit 1; }
    echo "$pkg: NOT BUILT, no source under $CACHE/src"
    return
  fi
  build=$CACHE/build/$pkg
  local t=$(date +%s)
  if [ "$pkg" = qt6-base ]; then
    # The tools (moc, rcc, uic...) are the build machine's own Qt of the same version.
    # No OpenGL at all (the windows draw through the raster engine); no Direct2D plugin,
    # and with it goes the DirectWrite 3 font database that Gui builds only alongside it
    # (the Windows plugin then uses GDI's); no SQL, D-Bus, printing or OpenSSL (Schannel).
    cmake -S "$src" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_openssl=OFF \
      -DFEATURE_tabletevent=OFF \
      "$@"
  else
    cmake -S "$src" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      "$@"
  fi
  cmake --build "$build" --parallel "$JOBS"
  cmake --install "$build"
  touch "$stamp"
  printf '%s: built and installed in %ds\n' "$pkg" $(( $(date +%s) - t ))
}

step_qt() {
  step qt
  mkdir -p "$prefix"
  # wintab (tablets) and iaccessible2 are not in Debian's dfsg sources: tablet events off;
  # accessibility goes through UI Automation, which needs neither.
  build_module qt6-base
  build_module qt6-serialport
  # Charts draws with QPainter; without OpenGL it leaves out only its GL series path.
  build_module qt6-charts
  # Only the cmake package of the translation tools is wanted: lrelease itself is the host's.
  build_module qt6-tools -DFEATURE_linguist=ON -DFEATURE_designer=OFF -DFEATURE_assistant=OFF \
    -DFEATURE_pixeltool=OFF -DFEATURE_qdoc=OFF -DFEATURE_qtattributionsscanner=OFF \
    -DFEATURE_qtdiag=OFF -DFEATURE_qtplugininfo=OFF -DFEATURE_distancefieldgenerator=OFF \
    -DFEATURE_qev=OFF -DFEATURE_qtpaths=OFF
  step_done
}

step_app() {
  step app
  # The translation tools run on the build machine: the host Qt's package, which
  # a cross Qt without qttools does not have.
  local linguist=()
  [ -d "$prefix/lib/cmake/Qt6LinguistTools" ] ||
    linguist=(-DQt6LinguistTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6LinguistTools)
  cmake -S "$repo" -B "$OUT" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$OUT/bin" \
    "${linguist[@]}"
  cmake --build "$OUT" --parallel "$JOBS"
  local exe
  for exe in meterhost meterhost-cli; do
    if [ -f "$OUT/bin/$exe.exe" ]; then
      echo "$exe.exe: built"
    else
      echo "$exe.exe: NOT BUILT (its Qt modules are missing)"
      incomplete+=("$exe.exe")
    fi
  done
  echo "test suites: $(find "$OUT/bin" -maxdepth 1 -name 'tst_*.exe' | wc -l) built"
  step_done
}

# The DLLs an .exe or .dll imports that are not Windows' own, found in the cross Qt
# and the MinGW runtime, followed through what they import in turn.
dll_dirs() {
  echo "$prefix/bin"
  find "$mingw_sys" -maxdepth 1 -type d -name '*-posix' | sort -V | tail -n1
  echo /usr/x86_64-w64-mingw32/lib
}
imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
find_dll() {
  local d
  for d in $(dll_dirs); do
    if [ -f "$d/$1" ]; then echo "$d/$1"; return 0; fi
  done
  return 0
}
copy_with_imports() { # FILE DEST: copies FILE's imports (not FILE) into DEST
  local queue=("$1") seen=" " f dll found
  while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}; queue=("${queue[@]:1}")
    for dll in $(imports "$f"); do
      case $seen in *" ${dll,,} "*) continue ;; esac
      seen+="${dll,,} "
      found=$(find_dll "$dll")
      [ -n "$found" ] || continue   # Windows' own
      [ -f "$2/$dll" ] || cp "$found" "$2/"
      queue+=("$found")
    done
  done
}

step_deploy() {
  step deploy
  local bin=$OUT/bin plugin
  [ -d "$bin" ] || { echo "no $bin: run the app step first" >&2; exit 1; }
  # The plugins Qt loads by name: the Windows platform (offscreen for the tests),
  # the native style, the TLS backend and the image formats.
  for plugin in platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll \
                styles/qwindowsvistastyle.dll tls/qschannelbackend.dll tls/qcertonlybackend.dll \
                imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll; do
    [ -f "$prefix/plugins/$plugin" ] || continue
    mkdir -p "$bin/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$bin/$plugin"
  done
  local f
  # meterhost-*.dll: the program's feature modules, loaded from beside it (the trend window).
  for f in "$bin"/*.exe "$bin"/meterhost-*.dll $(find "$bin" -mindepth 2 -name '*.dll'); do
    copy_with_imports "$f" "$bin"
  done
  printf '[Paths]\nPrefix = .\nPlugins = .\n' > "$bin/qt.conf"
  echo "deployed: $(find "$bin" -maxdepth 1 -name '*.dll' | wc -l) DLLs, $(find "$bin" -mindepth 2 -name '*.dll' | wc -l) plugins in $bin"
  step_done
}

step_installer() {
  step installer
  local bin=$OUT/bin stage=$OUT/installer
  if [ ! -f "$bin/meterhost.exe" ]; then
    echo "installer: NOT MADE, meterhost.exe was not built"
    step_done
    return
  fi
  rm -rf "$stage"; mkdir -p "$stage/files"
  cp "$bin"/meterhost.exe "$stage/files/"
  [ -f "$bin/meterhost-cli.exe" ] && cp "$bin/meterhost-cli.exe" "$stage/files/"
  cp "$bin"/*.dll "$bin/qt.conf" "$stage/files/"
  local d
  for d in platforms styles tls imageformats; do
    [ -d "$bin/$d" ] && cp -r "$bin/$d" "$stage/files/"
  done
  # The installer takes only the program's own DLLs and plugins, not the tests'.
  rm -f "$stage/files/Qt6Test.dll" "$stage/files/platforms/qoffscreen.dll" "$stage/files/platforms/qminimal.dll"
  local version
  version=$(sed -n 's/^project(meterhost VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
  makensis -V2 -DVERSION="$version" -DFILES="$stage/files" -DICON="$repo/packaging/windows/meterhost.ico" \
    -DOUTFILE="$OUT/meterhost-$version-win64.exe" "$repo/packaging/windows/meterhost.nsi"
  ls -l "$OUT/meterhost-$version-win64.exe"
  step_done
}

main() {
  local steps=("$@")
  [ ${#steps[@]} -gt 0 ] || steps=(deps fetch qt app deploy installer)
  local total=$(date +%s) s
  for s in "${steps[@]}"; do
    declare -F "step_$s" >/dev/null || { echo "unknown step: $s" >&2; exit 2; }
    "step_$s"
  done
  s=$(( $(date +%s) - total ))
  printf '=== all steps (%s): %dm%02ds\n' "${steps[*]}" $((s / 60)) $((s % 60))
  if [ ${#incomplete[@]} -gt 0 ]; then
    echo "INCOMPLETE: not built: ${incomplete[*]}"
    exit 3
  fi
}
main "$@"
