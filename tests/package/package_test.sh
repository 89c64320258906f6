#!/usr/bin/env bash
# Builds the two Debian packages from the build tree given, checks them with
# lintian, unpacks them with dpkg -x into a scratch root and runs the programs
# from there: the game offscreen from a script (no --assets: it finds its
# own), the UCI engine (its --version and a game position), the record tool,
# and the room server as its systemd unit starts it, whose unit systemd
# verifies.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack --config CPackConfig.cmake -B "$scratch/out" >/dev/null)
package=$(ls "$scratch"/out/tidemark_*.deb)
rooms_package=$(ls "$scratch"/out/tidemark-rooms_*.deb)
# The one warning lintian gives: CPack's maintainer scripts run ldconfig
# because libtidemark.so lies under /usr/lib, though in a folder of its own
# that no linker searches. Anything else fails.
for deb in "$package" "$rooms_package"; do
  lintian "$deb" | grep -v 'maintscript-calls-ldconfig' > "$scratch/lintian.txt" || true
  if [[ -s $scratch/lintian.txt ]]; then echo "lintian on $(basename "$deb"):"; cat "$scratch/lintian.txt"; exit 1; fi
done
dpkg-deb --field "$package" Depends | grep -q 'libsdl2-2.0-0' || { echo "Depends lacks the computed libraries"; exit 1; }
rooms_depends=$(dpkg-deb --field "$rooms_package" Depends)
[[ $rooms_depends == *libhiredis* ]] || { echo "tidemark-rooms Depends lacks the computed libraries"; exit 1; }
if [[ $rooms_depends =~ sdl|fonts- ]]; then echo "tidemark-rooms pulls in the game's libraries: $rooms_depends"; exit 1; fi
dpkg-deb --ctrl-tarfile "$rooms_package" | tar -xO ./conffiles | grep -qx /etc/tidemark/rooms.conf \
  || { echo "rooms.conf is not a conffile"; exit 1; }

dpkg -x "$package" "$scratch/root"
usr=$scratch/root/usr
for file in bin/tidemark bin/tidemark-uci bin/tidemark-records lib/tidemark/libtidemark.so \
    share/tidemark/assets/fonts/arial.ttf share/applications/tidemark.desktop \
    share/man/man1/tidemark.1.gz share/man/man1/tidemark-records.1.gz share/man/man1/tidemark-uci.1.gz \
    share/icons/hicolor/{48x48,64x64,128x128,256x256,512x512}/apps/tidemark.png; do
  [[ -e $usr/$file ]] || { echo "missing from the package: $file"; exit 1; }
done
[[ ! -e $usr/bin/tidemark-rooms ]] || { echo "the game's package holds the room server"; exit 1; }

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

# The room server: unpacked into a root of its own, with just enough of
# systemd's units for the unit's dependencies to load.
rooms_root=$scratch/rooms-root
dpkg -x "$rooms_package" "$rooms_root"
unit=/usr/lib/systemd/system/tidemark-rooms.service
mkdir -p "$rooms_root/bin"
cp /bin/kill "$rooms_root/bin/"
cp /lib/systemd/system/*.target "$rooms_root/usr/lib/systemd/system/"
MANPATH=$rooms_root/usr/share/man systemd-analyze --root="$rooms_root" verify "$unit" > "$scratch/verify.txt" 2>&1 \
  || { cat "$scratch/verify.txt"; echo "systemd-analyze verify refuses the unit"; exit 1; }
if [[ -s $scratch/verify.txt ]]; then cat "$scratch/verify.txt"; echo "systemd-analyze verify warns"; exit 1; fi
# Exposure 2.0 of 10 at most: the sandbox is not lost by an edit.
systemd-analyze --root="$rooms_root" security --offline=true --threshold=20 "$unit" > "$scratch/security.txt" 2>&1 \
  || { grep -E '✗|Overall' "$scratch/security.txt"; echo "the unit's sandbox is weaker than it was"; exit 1; }
# Started as the unit starts it, on the shipped configuration (port 0 so
# that no test run collides with another).
exec_start=$(sed -n 's/^ExecStart=//p' "$rooms_root$unit")
config=$(sed -n 's/.*--config \([^ ]*\).*/\1/p' <<<"$exec_start")
[[ -f $rooms_root$config ]] || { echo "the unit reads $config, which the package lacks"; exit 1; }
"$rooms_root/usr/bin/tidemark-rooms" --config "$rooms_root$config" --port 0 > "$scratch/rooms.log" 2>&1 &
rooms_pid=$!
for _ in $(seq 100); do grep -q 'event=listening' "$scratch/rooms.log" && break; sleep 0.05; done
kill -TERM "$rooms_pid"
wait "$rooms_pid" || { cat "$scratch/rooms.log"; echo "tidemark-rooms did not stop cleanly"; exit 1; }
grep -q 'event=listening transport=tcp address=127.0.0.1:' "$scratch/rooms.log" \
  || { cat "$scratch/rooms.log"; echo "tidemark-rooms did not listen on the configured defaults"; exit 1; }
grep -q 'event=stopped' "$scratch/rooms.log" || { cat "$scratch/rooms.log"; echo "no line on stopping"; exit 1; }
echo "packages $(basename "$package") and $(basename "$rooms_package") run from a scratch root"
