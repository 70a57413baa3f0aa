# CMake generated Testfile for 
# Source directory: /work/mine/tests
# Build directory: /work/mine/build-asan/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/mine/build-asan/tests/test_cli[1]_include.cmake")
include("/work/mine/build-asan/tests/test_platform[1]_include.cmake")
include("/work/mine/build-asan/tests/test_resource[1]_include.cmake")
include("/work/mine/build-asan/tests/test_workflow[1]_include.cmake")
