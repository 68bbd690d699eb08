#!/usr/bin/env bash
# Checks that every engine library calls only downward:
#   platform <- runtime <- data <- graphics <- assets <- sequence, physics <- world <- runner <- game
# with net, audio and extension beside graphics (above data, below runner).
# The audio library (kval, src/audio/kval/) stands on nothing of the engine:
# it reaches the host only through hooks installed at start-up. A library
# may leave a symbol undefined only when a library it stands on, or a system
# library, defines it; a symbol defined only in a library above (or beside) it
# is a call the wrong way, and fails the check. Calls upward go through seams
# (function pointers installed from above), which leave no link symbol.
#
# Usage: tools/check-layers.sh [build-dir]   (default: build)
set -euo pipefail
build=${1:-build}

# library name, archive, and the libraries it may use.
layers=(
  "platform          src/platform/libbrennik_platform.a"
  "kval              src/audio/libbrennik_kval.a"
  "platform_display  src/platform/libbrennik_platform_display.a  platform"
  "platform_audio    src/platform/libbrennik_platform_audio.a    platform"
  "runtime           src/runtime/libbrennik_runtime.a            platform"
  "data              src/data/libbrennik_data.a                  runtime platform"
  "graphics          src/graphics/libbrennik_graphics.a          data runtime platform_display platform"
  "net               src/net/libbrennik_net.a                    data runtime platform"
  "extension         src/extension/libbrennik_extension.a        data runtime platform"
  "audio             src/audio/libbrennik_audio.a                kval data runtime platform_audio platform"
  "assets            src/assets/libbrennik_assets.a              graphics data runtime platform_display platform"
  "sequence          src/sequence/libbrennik_sequence.a          assets graphics data runtime platform_display platform"
  "physics           src/physics/libbrennik_physics.a            assets graphics data runtime platform_display platform"
  "world             src/world/libbrennik_world.a                sequence physics assets graphics net data runtime platform_display platform"
  "runner            src/runner/libbrennik_runner_lib.a          world sequence physics assets graphics net audio kval extension data runtime platform_display platform_audio platform"
  "game              src/game/libbrennik_game.a                  runner world sequence physics assets graphics net audio kval extension data runtime platform_display platform_audio platform"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Per library: the symbols it defines (strong or weak) and those it needs.
for entry in "${layers[@]}"; do
  read -r name archive _ <<<"$entry"
  if [ ! -f "$build/$archive" ]; then
    echo "check-layers: $build/$archive is missing (build first)" >&2
    exit 2
  fi
  nm --defined-only "$build/$archive" 2>/dev/null | awk 'NF == 3 && $2 != "U" {print $3}' | sort -u >"$work/$name.def"
  nm -u "$build/$archive" 2>/dev/null | awk '$1 == "U" {print $2}' | sort -u >"$work/$name.und"
done

failed=0
for entry in "${layers[@]}"; do
  read -r name _ allowed <<<"$entry"
  # What this library may resolve against: itself and the libraries below it.
  cat "$work/$name.def" >"$work/allowed"
  for lower in $allowed; do cat "$work/$lower.def" >>"$work/allowed"; done
  sort -u "$work/allowed" -o "$work/allowed"
  comm -23 "$work/$name.und" "$work/allowed" >"$work/open"
  for other in "${layers[@]}"; do
    read -r oname _ <<<"$other"
    [ "$oname" = "$name" ] && continue
    case " $allowed " in *" $oname "*) continue ;; esac
    comm -12 "$work/open" "$work/$oname.def" >"$work/wrong"
    if [ -s "$work/wrong" ]; then
      failed=1
      echo "check-layers: $name calls into $oname, which it must not stand on:"
      c++filt <"$work/wrong" | sed 's/^/    /'
    fi
  done
done

if [ "$failed" -ne 0 ]; then
  echo "check-layers: FAILED (reach a higher library through a seam installed at start-up)" >&2
  exit 1
fi
echo "check-layers: every library calls only downward"
