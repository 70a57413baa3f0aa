#include "codecs/gif/lzw_encoder.h"

#include <memory>

#include "codecs/gif/code_table.h"
#include "codecs/gif/encoded_bytes.h"

namespace pictrove {

// The encoder adds each table entry at the start of the step that emits the following code,
// one step ahead of the decoder, so the code width grows in the step that adds entry 2^width
// and the code emitted in that step is the first at the new width. A full table (4096 codes)
// is followed by Clear after the next code; no code is ever emitted that the table does not
// define.
TByteBuffer LzwEncode(ByteView pixels, uint8_t codeSize) {
  const size_t count = pixels.Size();
  const uint8_t* p = pixels.Bytes(0, count);
  const uint8_t resetWidth = static_cast<uint8_t>(codeSize + 1);
  const uint32_t clearCode = 1u << codeSize;
  const uint32_t endCode = clearCode + 1;

  auto table = std::make_unique<TCodeTable>();
  TEncodedBytes out;
  out.Reserve(count / 2 + 64);  // typical pictures; more grows the buffer
  table->Reset(resetWidth);
  out.PutCode(clearCode, table->CodeWidth());
  size_t i = 0;
  if (count > 0) {
    out.PutCode(p[0], table->CodeWidth());
    uint16_t prev = p[0];
    i = 1;
    while (i < count) {
      const uint8_t k = p[i++];
      table->AddEntry(prev, k);
      uint16_t cur = k;
      while (i < count) {
        const int32_t code = table->FindEntry(cur, p[i]);
        if (code < 0) break;
        cur = static_cast<uint16_t>(code);
        ++i;
      }
      out.PutCode(cur, table->CodeWidth());
      prev = cur;
      if (table->Full() && i < count) {
        out.PutCode(clearCode, table->CodeWidth());
        table->Reset(resetWidth);
        out.PutCode(p[i], table->CodeWidth());
        prev = p[i++];
      }
    }
  }
  out.Finish(endCode, table->CodeWidth());
  return out.TakeOutput();
}

}  // namespace pictrove
