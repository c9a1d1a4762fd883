#!/usr/bin/env bash
# Installs the packages, builds the VST3 plug-in and the Standalone app, installs the plug-in
# into ~/.vst3 and starts the Standalone app when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVDR_BUILD_TESTS=OFF -DVDR_BUILD_BENCH=OFF -DVDR_BUILD_TOOLS=OFF
cmake --build "$build_dir" --target VelnoraDravoZazi_VST3 VelnoraDravoZazi_Standalone

artefacts="$build_dir/VelnoraDravoZazi_artefacts/Release"
bundle="$artefacts/VST3/Velnora Dravo Zazi.vst3"
app="$artefacts/Standalone/Velnora Dravo Zazi"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Velnora Dravo Zazi.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed the VST3 plug-in into $HOME/.vst3/Velnora Dravo Zazi.vst3"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the Standalone app: $app"
    exec "$app"
else
    echo "No display: start the Standalone app later with"
    echo "  \"$(pwd)/$app\""
fi
