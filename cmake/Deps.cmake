# Every library comes from Debian 12 packages (tools/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(GLM REQUIRED IMPORTED_TARGET glm)
pkg_check_modules(MINIUPNPC REQUIRED IMPORTED_TARGET miniupnpc)
# msgpack-cxx is header-only; its CMake config drags in Boost, which we don't use.
add_library(msgpack-cxx INTERFACE IMPORTED)
set_target_properties(msgpack-cxx PROPERTIES INTERFACE_COMPILE_DEFINITIONS MSGPACK_NO_BOOST)
find_package(nlohmann_json REQUIRED CONFIG)

# Client-only libraries; the headless engine never links them.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
set(STB_INCLUDE_DIR /usr/include/stb)
# glTF reader for the optional skinned models (Debian ships it as a shared library).
find_package(TinyGLTF REQUIRED CONFIG)
