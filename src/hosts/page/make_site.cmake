# Makes the site whole once its files are built (cmake -P, from
# CMakeLists.txt beside it; tests run it on a copy of a site to make another build):
#   cmake -DSITE=DIR -DPAGE=src/hosts/page/site -DSIMD=ON|OFF [-DGZIP=gzip] [-DBROTLI=brotli] -P make_site.cmake
#  - loader.js: the page's loader.js with the programs written before it
#    (their files and sizes; with SIMD, the program for WebAssembly SIMD and
#    the portable one, else the portable one alone, as quorvin);
#  - service_worker.js: the page's service worker with the build written
#    before it: each file's SHA-256 and size, and the build's name, a hash of
#    all of them, which names the cache the worker keeps the site in;
#  - every text and program file also compressed beside itself, as NAME.gz
#    and NAME.br, for servers that send those (and none left of a file that
#    is gone).
cmake_minimum_required(VERSION 3.25)
foreach(setting SITE PAGE SIMD)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "make_site.cmake: -D${setting}=... is missing")
  endif()
endforeach()
if(NOT GZIP)
  set(GZIP gzip)
endif()
if(NOT BROTLI)
  set(BROTLI brotli)
endif()

file(GLOB old_compressed "${SITE}/*.gz" "${SITE}/*.br")
if(old_compressed)
  file(REMOVE ${old_compressed})
endif()

# One program: its script, its module and their sizes, as the loader reads them.
function(program_facts variable name)
  foreach(part js wasm)
    if(NOT EXISTS "${SITE}/${name}.${part}")
      message(FATAL_ERROR "make_site.cmake: ${SITE}/${name}.${part} is missing")
    endif()
    file(SIZE "${SITE}/${name}.${part}" size_${part})
  endforeach()
  set(${variable} "{name: '${name}', script: '${name}.js', module: '${name}.wasm', scriptBytes: ${size_js}, moduleBytes: ${size_wasm}}"
      PARENT_SCOPE)
endfunction()

if(SIMD)
  program_facts(simd quorvin)
  program_facts(portable quorvin-portable)
  set(programs "{simd: ${simd}, portable: ${portable}}")
else()
  program_facts(portable quorvin)
  set(programs "{simd: null, portable: ${portable}}")
endif()

file(READ "${PAGE}/loader.js" loader)
file(WRITE "${SITE}/loader.js"
     "// Written by the build (src/hosts/page/make_site.cmake): the programs in this site.\n"
     "var QuorvinPrograms = ${programs};\n" "${loader}")

# The build: every file of the site but the service worker itself.
file(GLOB names RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM names service_worker.js)
list(SORT names)
set(file_facts "")
set(listing "")
foreach(name IN LISTS names)
  if(IS_DIRECTORY "${SITE}/${name}")
    continue()
  endif()
  file(SHA256 "${SITE}/${name}" digest)
  file(SIZE "${SITE}/${name}" size)
  string(APPEND file_facts "    '${name}': {sha256: '${digest}', bytes: ${size}},\n")
  string(APPEND listing "${name} ${digest}\n")
endforeach()
string(SHA256 build "${listing}")
string(SUBSTRING "${build}" 0 16 build)

file(READ "${PAGE}/service_worker.js" worker)
file(WRITE "${SITE}/service_worker.js"
     "// Written by the build (src/hosts/page/make_site.cmake): this build of the site.\n"
     "var QuorvinSite = {\n"
     "  build: '${build}',\n"
     "  programs: ${programs},\n"
     "  // Fetched when the page first needs them, and kept then.\n"
     "  onDemand: ['quorvin-convert.js', 'quorvin-convert.wasm'],\n"
     "  files: {\n${file_facts}  },\n"
     "};\n" "${worker}")

# The compressed copies, of the files a server sends as text or as a program.
file(GLOB compressible "${SITE}/*.html" "${SITE}/*.js" "${SITE}/*.css" "${SITE}/*.wasm"
     "${SITE}/*.webmanifest" "${SITE}/*.svg")
foreach(path IN LISTS compressible)
  execute_process(COMMAND "${GZIP}" -9 --no-name --stdout "${path}" OUTPUT_FILE "${path}.gz"
                  RESULT_VARIABLE gzip_status)
  execute_process(COMMAND "${BROTLI}" --best --force --output=${path}.br "${path}"
                  RESULT_VARIABLE brotli_status)
  if(NOT gzip_status EQUAL 0 OR NOT brotli_status EQUAL 0)
    message(FATAL_ERROR "make_site.cmake: ${path} could not be compressed")
  endif()
endforeach()
message(STATUS "The site's build ${build}: ${SITE}")
