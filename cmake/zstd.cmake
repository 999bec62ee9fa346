# The zstd decoder that unpacks the payload, cross-built here as a static
# library from Debian's source package (scripts/fetch_zstd_source.sh fetches
# it once and pins its version): Debian builds no zstd for Windows. Only the
# decoder is built; the packer uses the host's zstd.
set(VIDLARK_ZSTD_DIR ${CMAKE_BINARY_DIR}/zstd CACHE PATH "Folder that holds zstd's source package, fetched when missing")
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch_zstd_source.sh ${VIDLARK_ZSTD_DIR}
  RESULT_VARIABLE zstd_fetch_result)
if(NOT zstd_fetch_result EQUAL 0)
  message(FATAL_ERROR "Could not fetch zstd's source package into ${VIDLARK_ZSTD_DIR}")
endif()
set(zstd_lib ${VIDLARK_ZSTD_DIR}/source/lib)
add_library(vidlark_zstd STATIC
  ${zstd_lib}/common/debug.c
  ${zstd_lib}/common/entropy_common.c
  ${zstd_lib}/common/error_private.c
  ${zstd_lib}/common/fse_decompress.c
  ${zstd_lib}/common/xxhash.c
  ${zstd_lib}/common/zstd_common.c
  ${zstd_lib}/decompress/huf_decompress.c
  ${zstd_lib}/decompress/zstd_ddict.c
  ${zstd_lib}/decompress/zstd_decompress.c
  ${zstd_lib}/decompress/zstd_decompress_block.c)
target_include_directories(vidlark_zstd SYSTEM PUBLIC ${zstd_lib})
# Decoding speed is the point of this library, whatever the rest is built
# for; the assembly variant of the Huffman decoder is for ELF targets only.
target_compile_definitions(vidlark_zstd PRIVATE ZSTD_DISABLE_ASM ZSTD_LEGACY_SUPPORT=0 ZSTD_TRACE=0)
target_compile_options(vidlark_zstd PRIVATE -O2 -ffunction-sections -fdata-sections
  -ffile-prefix-map=${VIDLARK_ZSTD_DIR}=zstd)

# The encoder, for the tests alone: they build archives, broken ones among
# them, frame by frame.
if(VIDLARK_BUILD_TESTS)
  file(GLOB zstd_compress_sources ${zstd_lib}/compress/*.c)
  add_library(vidlark_zstd_compress STATIC EXCLUDE_FROM_ALL ${zstd_compress_sources})
  target_include_directories(vidlark_zstd_compress SYSTEM PUBLIC ${zstd_lib})
  target_compile_definitions(vidlark_zstd_compress PRIVATE ZSTD_DISABLE_ASM ZSTD_TRACE=0)
  target_compile_options(vidlark_zstd_compress PRIVATE -O2)
  target_link_libraries(vidlark_zstd_compress PUBLIC vidlark_zstd)
endif()
