#include "resource/ani_rows.h"

#include "resource/ani_file.h"
#include "resource/res_image.h"

namespace pictrove {

namespace {

constexpr size_t kTypeOffset = 2;

// An icon record as a cursor record: the type word, and the planes and bit count fields that
// a cursor entry gives to its hot spot.
void MakeCursorRecord(TResource& res) {
  std::vector<uint8_t> bytes = res.Bytes();
  StoreU16(&bytes.at(kTypeOffset), kResCursor);
  StoreU16(&bytes.at(kResHotSpotOffset), 0);
  StoreU16(&bytes.at(kResHotSpotOffset + 2), 0);
  const bool png = res.FPngImage;
  res.Assign(bytes);
  res.FPngImage = png;
}

}  // namespace

void ReadAniRecords(RandomSource& source, bool modern, std::vector<std::unique_ptr<TResource>>& records) {
  const AniLayout layout = ReadAniLayout(source);
  for (const AniFrame& frame : layout.frames) {
    const std::vector<uint8_t> bytes = source.Bytes(frame.offset, frame.size);
    TResImage reader;
    reader.FModernImages = modern;
    reader.LoadIconFile(ByteView(bytes));
    for (size_t i = 0; i < reader.Count(); ++i) {
      auto res = std::make_unique<TResource>();
      res->Assign(reader.Items(i).Bytes());
      res->FPngImage = reader.Items(i).FPngImage;
      if (frame.type == kResIcon) MakeCursorRecord(*res);
      records.push_back(std::move(res));
    }
  }
  if (layout.fault) throw EAbort();
}

}  // namespace pictrove
