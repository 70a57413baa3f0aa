# CMake generated Testfile for 
# Source directory: /work/mine/fuzz
# Build directory: /work/mine/build-asan/fuzz
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
