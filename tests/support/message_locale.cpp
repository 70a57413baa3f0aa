// Every test program, and every program it runs, shows the system's own (Japanese) texts:
// messages in the C locale whatever the machine's, before any test runs. The other categories
// stay as they were (LC_ALL, which would override LC_MESSAGES, becomes LANG), so that the tools
// the tests run read non-ASCII names as before.
#include <cstdlib>

namespace {

bool SourceTexts() {
  if (const char* all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') {
    ::setenv("LANG", all, 1);
    ::unsetenv("LC_ALL");
  }
  return ::setenv("LC_MESSAGES", "C", 1) == 0;
}

const bool kSourceTexts = SourceTexts();

}  // namespace
