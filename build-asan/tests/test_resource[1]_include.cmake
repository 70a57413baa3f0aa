if(EXISTS "/work/mine/build-asan/tests/test_resource")
  if(NOT EXISTS "/work/mine/build-asan/tests/test_resource[1]_tests.cmake" OR
     NOT "/work/mine/build-asan/tests/test_resource[1]_tests.cmake" IS_NEWER_THAN "/work/mine/build-asan/tests/test_resource" OR
     NOT "/work/mine/build-asan/tests/test_resource[1]_tests.cmake" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("/usr/share/cmake-3.25/Modules/GoogleTestAddTests.cmake")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE [==[/work/mine/build-asan/tests/test_resource]==]
      TEST_EXECUTOR [==[]==]
      TEST_WORKING_DIR [==[/work/mine/build-asan/tests]==]
      TEST_EXTRA_ARGS [==[]==]
      TEST_PROPERTIES [==[]==]
      TEST_PREFIX [==[resource/]==]
      TEST_SUFFIX [==[]==]
      TEST_FILTER [==[]==]
      NO_PRETTY_TYPES [==[FALSE]==]
      NO_PRETTY_VALUES [==[FALSE]==]
      TEST_LIST [==[test_resource_TESTS]==]
      CTEST_FILE [==[/work/mine/build-asan/tests/test_resource[1]_tests.cmake]==]
      TEST_DISCOVERY_TIMEOUT [==[5]==]
      TEST_XML_OUTPUT_DIR [==[]==]
    )
  endif()
  include("/work/mine/build-asan/tests/test_resource[1]_tests.cmake")
else()
  add_test(test_resource_NOT_BUILT test_resource_NOT_BUILT)
endif()
