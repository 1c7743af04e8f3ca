# Builds the Windows packages: a ZIP of the program with its Qt runtime, and an NSIS installer
# with a start-menu entry and an uninstaller. Untested: this project has no Windows machine.
#
# Expects Qt 6.4 or later for MSVC 64-bit (the Qt installer's "MSVC 2019 64-bit" kit, which
# includes windeployqt), Visual Studio 2022 with "Desktop development with C++", CMake 3.25 or
# later and NSIS 3 (makensis on PATH). Run it from a "Developer PowerShell for VS 2022", so
# that windeployqt finds the compiler runtime it copies (--compiler-runtime).
#
#   powershell -ExecutionPolicy Bypass -File scripts\package-windows.ps1 -QtDir C:\Qt\6.5.3\msvc2019_64
#
# The packages land in build-windows\packages.
param(
    [string]$QtDir = $env:QTDIR,
    [string]$Build = "build-windows"
)
$ErrorActionPreference = "Stop"
$here = Split-Path -Parent $PSScriptRoot

if (-not $QtDir -or -not (Test-Path "$QtDir\lib\cmake\Qt6")) {
    throw "Qt not found: pass -QtDir with the folder that holds lib\cmake\Qt6 (e.g. C:\Qt\6.5.3\msvc2019_64)"
}
if (-not (Get-Command makensis -ErrorAction SilentlyContinue)) {
    throw "makensis not found: install NSIS 3 and put it on PATH"
}

function Invoke-Step {
    param([string]$What, [scriptblock]$Command)
    & $Command
    if ($LASTEXITCODE -ne 0) { throw "$What failed with exit code $LASTEXITCODE" }
}

# Only the program and its libraries are configured on Windows (the test suites need
# pseudo-terminals). The install step runs windeployqt on the installed program.
Invoke-Step "configure" { cmake -S $here -B $Build -G "Visual Studio 17 2022" -A x64 "-DCMAKE_PREFIX_PATH=$QtDir" }
Invoke-Step "build" { cmake --build $Build --config Release --parallel }

# Chocolatey has a cpack of its own; take the one beside cmake.
$cpack = Join-Path (Split-Path -Parent (Get-Command cmake).Source) "cpack.exe"
Invoke-Step "cpack" { & $cpack --config "$Build\CPackConfig.cmake" -C Release -G "ZIP;NSIS" -B "$Build\packages" }
Get-ChildItem "$Build\packages" -File | Where-Object { $_.Extension -in ".zip", ".exe" } | ForEach-Object { $_.FullName }
