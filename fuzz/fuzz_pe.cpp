// Structure analysis of arbitrary bytes; every image found becomes a record, and the records
// are written back as a DLL that the analysis must read again as the same records (sizes, hot
// spots and data). The first input byte chooses the modern-images switch (PNG records, 64-bit
// files); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "resource/dll_image.h"
#include "resource/res_to_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictrove;
  if (size == 0) return 0;
  const bool modern = (data[0] & 1) != 0;
  TDLLImage finder;
  finder.FStructAnalysis = true;
  finder.FModernImages = modern;
  std::vector<std::unique_ptr<TResource>> records;
  try {
    finder.LoadFromBytes(std::vector<uint8_t>(data + 1, data + size));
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
  for (const auto& res : records) {
    // A PNG record was checked by decoding it when it was found: it must render.
    if (res->FPngImage) (void)ResToIcon(*res);
  }
  if (records.empty() || size > 1 << 16) return 0;
  TDLLImage writer;
  for (const auto& res : records) writer.Add(*res);
  try {
    TDLLImage reader;
    reader.FStructAnalysis = true;
    reader.FModernImages = modern;
    reader.LoadFromBytes(writer.BuildFile());
    if (static_cast<size_t>(reader.IconCount() + reader.CursorCount()) != records.size()) __builtin_trap();
    size_t next = 0;
    const auto same = [&](const TResource& back) {
      if (back.Bytes() != records[next++]->Bytes()) __builtin_trap();
    };
    for (int32_t i = 0; i < reader.CursorCount(); ++i) {
      TResource back;
      reader.GetCursor(i, back);
      same(back);
    }
    for (int32_t i = 0; i < reader.IconCount(); ++i) {
      TResource back;
      reader.GetIcon(i, back);
      same(back);
    }
  } catch (const Error&) {
    // A section whose offsets overflow 32 bits cannot be written.
  }
  return 0;
}
