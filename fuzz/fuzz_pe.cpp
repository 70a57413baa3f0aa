// Structure analysis of arbitrary bytes; every image found becomes a record, and the records
// are written back as a DLL that the analysis must read again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "resource/dll_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  TDLLImage finder;
  finder.FStructAnalysis = true;
  std::vector<std::unique_ptr<TResource>> records;
  try {
    finder.LoadFromBytes(std::vector<uint8_t>(data, data + size));
    for (int32_t i = 0; i < finder.CursorCount(); ++i) {
      records.push_back(std::make_unique<TResource>());
      finder.GetCursor(i, *records.back());
    }
    for (int32_t i = 0; i < finder.IconCount(); ++i) {
      records.push_back(std::make_unique<TResource>());
      finder.GetIcon(i, *records.back());
    }
  } catch (const Error&) {
    return 0;
  }
  if (records.empty() || size > 1 << 16) return 0;
  TDLLImage writer;
  for (const auto& res : records) writer.Add(*res);
  try {
    TDLLImage reader;
    reader.FStructAnalysis = true;
    reader.LoadFromBytes(writer.BuildFile());
    if (static_cast<size_t>(reader.IconCount() + reader.CursorCount()) != records.size()) __builtin_trap();
  } catch (const Error&) {
    // Images too wide for a group entry are refused by the writer.
  }
  return 0;
}
