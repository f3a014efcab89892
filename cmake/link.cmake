# How the shipped program is linked: hardened as Debian wants it. Each choice was timed on
# thousands of starts of the shell on the input `exit`, taking turns with dash.
# - The C++ runtime linked in: only what the shell uses is mapped, which keeps its memory at rest
#   and its start-up low.
# - Every symbol bound at start and the relocated data then made read-only (-z now, -z relro):
#   binding the program's 73 imports at once costs about 0.5% of a start, relro nothing that
#   shows. (Code and read-only data in one segment, -z noseparate-code, would save 1% more: not
#   worth making the read-only data executable.)
# - Unused sections dropped: 60 KB less program. (Packing its 1,700 relative relocations, with
#   -z pack-relative-relocs, made no start faster.)
target_link_options(vorn PRIVATE -static-libstdc++ -static-libgcc LINKER:-z,now LINKER:-z,relro
                    LINKER:--gc-sections)
# The same program from any folder: no path of the build in its debugging sections, which its
# build id is computed over. Of two maps that both match, the last one given wins, so a build
# tree inside the sources becomes ./build and one elsewhere build.
foreach(target IN ITEMS kwx vorn_core vorn)
  target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
                         -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
endforeach()
