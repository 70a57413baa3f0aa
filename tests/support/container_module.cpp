// Every test program finds the container reader module of this build, wherever the program
// itself lies: the variable is set before any test runs and any module is loaded.
#include <cstdlib>

namespace {

const bool kModuleChosen = ::setenv("PICTROVE_CONTAINER_MODULE", PICTROVE_CONTAINER_MODULE_FILE, 0) == 0;

}  // namespace
