# Child processes, free ports and a scratch redis-server: one home for the
# tests and the benchmarks alike (either may be built without the other).
add_library(tidemark_process_support STATIC ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp)
target_include_directories(tidemark_process_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_library(tidemark_redis_support STATIC ${CMAKE_CURRENT_LIST_DIR}/scratch_redis.cpp)
target_link_libraries(tidemark_redis_support PUBLIC tidemark_process_support tidemark_rooms)

# A hand-driven room-service connection, for hostile clients.
add_library(tidemark_raw_client STATIC ${CMAKE_CURRENT_LIST_DIR}/raw_client.cpp)
target_link_libraries(tidemark_raw_client PUBLIC tidemark_rooms)
target_include_directories(tidemark_raw_client PUBLIC ${CMAKE_CURRENT_LIST_DIR})
