#!/usr/bin/env bash
# scripts/run on a clean build tree: cmake configures for real, and the
# build it asks for runs as a dry run (make -n) whose commands are kept. They
# must compile the game's sources and nothing of the tests, benchmarks, fuzz
# targets, JVM classes, man pages or the other programs.
set -euo pipefail
source_tree=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

real_cmake=$(command -v cmake)
mkdir "$scratch/bin"
cat > "$scratch/bin/cmake" <<SHIM
#!/usr/bin/env bash
if [[ " \$* " == *" --build "* ]]; then
  exec "$real_cmake" "\$@" -- -n > "$scratch/commands.txt"
fi
exec "$real_cmake" "\$@"
SHIM
chmod +x "$scratch/bin/cmake"

# The program itself was not built, so starting it fails; the commands are
# what counts.
PATH="$scratch/bin:$PATH" CMAKE_GENERATOR="Unix Makefiles" TIDEMARK_BUILD_DIR="$scratch/build" \
  "$source_tree/scripts/run" --version >/dev/null 2>&1 || true

commands=$scratch/commands.txt
[[ -s $commands ]] || { echo "scripts/run asked for no build"; exit 1; }
compiled() { grep -E -- "-c $source_tree/$1" "$commands" >/dev/null; }
for unwanted in tests/ bench/ fuzz/ apps/tidemark-rooms/ apps/tidemark-uci/ apps/tidemark-records/ apps/libtidemark/; do
  if compiled "$unwanted"; then echo "scripts/run compiles $unwanted"; exit 1; fi
done
if grep -E 'javac|help2man' "$commands"; then echo "scripts/run builds the JVM classes or the man pages"; exit 1; fi
for wanted in apps/tidemark/main.cpp apps/tidemark/desktop_host.cpp src/chess/ src/engine/ src/screens/; do
  compiled "$wanted" || { echo "scripts/run does not compile $wanted"; exit 1; }
done
echo "scripts/run builds the game alone"
