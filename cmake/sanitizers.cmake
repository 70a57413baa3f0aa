# The sanitizer build: every target of the tree, ASan and UBSan, traps on undefined behaviour.
if(PICTROVE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build instruments the libraries for coverage; only the fuzz targets link libFuzzer.
if(PICTROVE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
