# The browser build (emcmake, scripts/build-web): every library static and
# built with threads, the libraries found in the prefix build-web made.

# Threads everywhere: the computer's search runs on a worker, and a
# thread-less object in a threaded link is refused.
add_compile_options(-pthread)
add_link_options(-pthread)
# Damaged JSON is reported by exceptions, so the game catches them; the
# chess core throws none and stays free of the cost of unwinding.
add_compile_options($<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,tidemark_chess>>:-fexceptions>)
add_link_options(-fexceptions)

# Header-only libraries of the build machine (asio, CLI11), seen through a
# folder of their own: the machine's whole include folder would bring its C
# library along.
set(web_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${web_host_headers}/include ${web_host_headers}/share/cmake)
foreach(entry include/asio.hpp include/asio include/CLI share/cmake/CLI11)
  file(CREATE_LINK /usr/${entry} ${web_host_headers}/${entry} SYMBOLIC)
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${web_host_headers})
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_PREFIX_PATH}/lib/pkgconfig")

# The static libraries under the names the areas link.
function(tidemark_web_alias name static)
  find_package(${name} CONFIG REQUIRED)
  if(TARGET ${name}::${name})
    return()
  endif()
  add_library(${name}::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name}::${name} INTERFACE ${static})
endfunction()
tidemark_web_alias(SDL2 SDL2::SDL2-static)
tidemark_web_alias(SDL2_image SDL2_image::SDL2_image-static)
tidemark_web_alias(SDL2_ttf SDL2_ttf::SDL2_ttf-static)
tidemark_web_alias(SDL2_mixer SDL2_mixer::SDL2_mixer-static)
