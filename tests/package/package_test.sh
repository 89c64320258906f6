#!/usr/bin/env bash
# Builds the Debian package from the build tree given, checks it with lintian,
# unpacks it with dpkg -x into a scratch root and runs the programs from there:
# the game offscreen from a script (no --assets: it finds its own), the UCI
# engine (its --version and a game position) and the record tool.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack --config CPackConfig.cmake -B "$scratch/out" >/dev/null)
package=$(ls "$scratch"/out/tidemark_*.deb)
lintian --fail-on error "$package" | tee "$scratch/lintian.txt"
# Every program in bin/ has its man page, and man reads each one cleanly.
if grep -E '^[EW]: .*(manual-page|groff-message)' "$scratch/lintian.txt"; then echo "lintian finds fault with the man pages"; exit 1; fi
dpkg-deb --field "$package" Depends | grep -q 'libsdl2-2.0-0' || { echo "Depends lacks the computed libraries"; exit 1; }

dpkg -x "$package" "$scratch/root"
usr=$scratch/root/usr
for file in bin/tidemark bin/tidemark-uci bin/tidemark-records bin/tidemark-rooms lib/tidemark/libtidemark.so \
    share/tidemark/assets/fonts/arial.ttf share/applications/tidemark.desktop \
    share/man/man1/tidemark.1.gz share/man/man1/tidemark-records.1.gz share/man/man1/tidemark-rooms.1.gz \
    share/man/man1/tidemark-uci.1.gz \
    share/icons/hicolor/{48x48,64x64,128x128,256x256,512x512}/apps/tidemark.png; do
  [[ -e $usr/$file ]] || { echo "missing from the package: $file"; exit 1; }
done

cat > "$scratch/walk.txt" <<'SCRIPT'
wait 1.5
screenshot logo.png
quit
SCRIPT
(cd "$scratch" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 \
  "$usr/bin/tidemark" --offscreen --log --data-dir "$scratch/data" --script walk.txt > game.log)
grep -q '^screen ' "$scratch/game.log" || { echo "the game showed no screen"; cat "$scratch/game.log"; exit 1; }
[[ -s $scratch/logo.png ]] || { echo "no screenshot"; exit 1; }

"$usr/bin/tidemark-uci" --version | grep -q '^tidemark-uci ' || { echo "tidemark-uci --version gave no version"; exit 1; }
printf 'uci\nisready\nposition startpos moves e2e4\ngo\nquit\n' | timeout 60 "$usr/bin/tidemark-uci" > "$scratch/uci.txt"
for line in uciok readyok 'bestmove '; do
  grep -q "^$line" "$scratch/uci.txt" || { echo "tidemark-uci did not answer $line"; cat "$scratch/uci.txt"; exit 1; }
done

"$usr/bin/tidemark-records" --data-dir "$scratch/data" list | grep -q 'No saved game records'
echo "package $(basename "$package") runs from a scratch root"
