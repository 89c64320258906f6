# Fails when code the browser build compiles uses what emscripten's libc++
# lacks (ranges algorithms and views, <format>, std::jthread,
# <source_location>, libstdc++'s own <ext/...>): a machine without emscripten would not see the browser
# build break. Usage: cmake -DROOT=<source dir> -P portable_core.cmake
file(GLOB_RECURSE sources ${ROOT}/src/*.cpp ${ROOT}/src/*.h
  ${ROOT}/apps/common/*.cpp ${ROOT}/apps/common/*.h
  ${ROOT}/apps/tidemark/*.cpp ${ROOT}/apps/tidemark/*.h
  ${ROOT}/apps/tidemark-web/*.cpp ${ROOT}/apps/tidemark-web/*.h)
# Not in the browser build: the JNI glue, libcurl's HTTP, the in-memory room
# service.
list(FILTER sources EXCLUDE REGEX "/jni_[^/]*$|/curl_http\\.cpp$|/rooms/memory_service\\.cpp$")
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "std::ranges::|std::views::|std::format\\(|<format>|std::jthread|source_location|<ext/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "not in emscripten's libc++ 13, which the browser build uses:${found}")
endif()
