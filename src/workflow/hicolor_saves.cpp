/*
 * Writes icon groups as PNG files into the size folders of a hicolor theme. HicolorSaver walks the
 * files with a running group index over all of them: without an index list it takes each file's
 * first icon group, otherwise the listed groups. Each file claims one stem, shared by all its
 * written groups. For every size, SaveGroup asks HicolorImages for the deepest readable image,
 * decodes it and writes NxN/apps/STEM.png, making the folders as it needs them.
 */
#include "workflow/hicolor_saves.h"

#include <filesystem>
#include <memory>

#include "platform/streams.h"
#include "resource/file_names.h"
#include "resource/group_thumbnail.h"
#include "resource/transparent_export.h"
#include "workflow/group_saves.h"
#include "workflow/overwrite_check.h"

namespace pictrove {

namespace {

// The index of the file's first icon group, or the group count when it has none.
size_t FirstIconGroup(const GroupSourceFile& file) {
  // A file without icon groups gives groups.size(), an index no group has, so nothing of it is
  // written when no indexes are given.
  size_t i = 0;
  while (i < file.groups.size() && file.groups[i].type != kResIcon) ++i;
  return i;
}

}  // namespace

std::vector<size_t> HicolorImages(const IconGroup& group, const std::vector<bool>& refused) {
  std::vector<size_t> chosen;
  // For each size, the candidate with the highest bitCount wins; the strict > keeps the first of
  // equal depths. Three 32x32 images of 4, 32 and 32 bits give the first 32-bit one. A size
  // without candidates adds nothing, and a `refused` shorter than the images counts the rest as
  // not refused.
  for (const uint32_t size : kHicolorSizes) {
    std::optional<size_t> best;
    for (size_t i = 0; i < group.images.size(); ++i) {
      const GroupImage& image = group.images[i];
      if (image.width != size || image.height != size || (i < refused.size() && refused[i])) continue;
      if (image.size > kMaxThumbnailBytes) continue;  // never decoded, as the thumbnailer does
      if (!best || image.bitCount > group.images[*best].bitCount) best = i;
    }
    if (best) chosen.push_back(*best);
  }
  return chosen;
}

HicolorSaver::HicolorSaver(std::string folder, bool noClobber, std::optional<std::vector<size_t>> indexes,
                           HicolorSaveEvents events)
    : folder_(AddTrailingSlash(folder) + "hicolor/"),
      noClobber_(noClobber),
      indexes_(std::move(indexes)),
      events_(std::move(events)) {}

void HicolorSaver::SaveFile(const GroupSourceFile& file, RandomSource* source) {
  const size_t first = FirstIconGroup(file);
  std::unique_ptr<RandomSource> opened;
  std::vector<std::string> stems;
  std::string fileStem;
  for (size_t i = 0; i < file.groups.size(); ++i) {
    const size_t current = index_++;
    if (indexes_) {
      if (next_ == indexes_->size() || (*indexes_)[next_] != current) continue;
      ++next_;
    } else if (i != first) {
      continue;
    }
    if (stems.empty()) {
      stems = GroupFileStems(file);
      // One stem per file: the groups' names follow the stem the file was given.
      const std::string wanted = SafeFileStem(file.stem);
      // The stem is claimed with no extension, so it is unique over all files of the save,
      // whatever their groups' extensions.
      fileStem = stems_.Claim(wanted, "");
      if (fileStem != wanted && events_.OnRenamed) events_.OnRenamed(current, wanted, fileStem);
    }
    std::string stem = fileStem;
    // Cutting file.stem's length off the groups-save stem leaves "-NAME" (or "-NAME-LANG"), which
    // is added to the claimed stem; the first icon group and a file's own group keep the bare
    // claimed stem.
    if (i != first && !file.groups[i].IsFileGroup()) stem += stems[i].substr(file.stem.size());
    if (source == nullptr) {
      opened = OpenGroupSource(file);
      source = opened.get();
    }
    SaveGroup(current, file.groups[i], stem, *source);
  }
}

void HicolorSaver::SaveGroup(size_t index, const IconGroup& group, const std::string& stem, RandomSource& source) {
  // The marks last for the whole group, so an image that failed is never tried again.
  std::vector<bool> refused(group.images.size(), false);
  for (const uint32_t size : kHicolorSizes) {
    const std::string side = std::to_string(size);
    const std::string folder = folder_ + side + "x" + side + "/apps/";
    const std::string path = folder + stem + ".png";
    bool held = false;
    std::optional<RgbaImage> picture;
    // The deepest image of the size, or the next when it does not decode.
    while (!picture) {
      std::optional<size_t> chosen;
      // HicolorImages gives at most one image per size, so this finds the current choice for
      // `size`. Each failed decode marks that image refused, so the loop ends after at most as
      // many tries as the group has images of that size.
      for (const size_t i : HicolorImages(group, refused)) {
        if (group.images[i].width == size) chosen = i;
      }
      if (!chosen) break;
      // Unreadable is reported only when the size had an image and none of them decoded; a size
      // the group lacks is passed over without an event.
      held = true;
      try {
        picture = RenderGroupImage(source, group.images[*chosen]);
      } catch (const Error&) {
        refused[*chosen] = true;
      }
    }
    if (!picture) {
      if (held && events_.OnSkipped) events_.OnSkipped(index, path, HicolorSkip::Unreadable);
      continue;
    }
    if (noClobber_ && NameTaken(path)) {
      if (events_.OnSkipped) events_.OnSkipped(index, path, HicolorSkip::Existed);
      continue;
    }
    std::error_code ignored;
    // Errors while making the folders are ignored here, and any failure is left to the write.
    std::filesystem::create_directories(folder, ignored);
    try {
      WriteWholeFile(path, ByteView(EncodeRgbaPng(*picture)), noClobber_ ? WriteMode::NoReplace : WriteMode::Replace);
    } catch (const EFileExists&) {
      if (events_.OnSkipped) events_.OnSkipped(index, path, HicolorSkip::Existed);
    }
  }
}

}  // namespace pictrove
