# CMake generated Testfile for 
# Source directory: /work/mine
# Build directory: /work/mine/build-asan
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("src")
subdirs("tests")
subdirs("fuzz")
