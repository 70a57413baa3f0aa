/*
 * Writes chosen rows into a folder for the command line, one file per row, reporting each row
 * begun, renamed or skipped through optional callbacks. SaveRows picks the extension, may skip a
 * two-colour GIF, claims a unique name, looks for an existing file when noClobber is set, and then
 * hands the row to Write, which picks the writer by format and transparency. A file-exists error
 * is reported as a skip and the loop goes on; any other Error is given its PNG cause and ends the
 * save.
 */
#include "workflow/row_saves.h"

#include "resource/bitmap_export.h"
#include "resource/transparent_export.h"
#include "workflow/overwrite_check.h"
#include "workflow/save_commands.h"
#include "workflow/unique_names.h"

namespace pictrove {

std::string RowFileExtension(RowFormat format, const TResource& res) {
  switch (format) {
    // Only the Ico format reads the record, so only it can raise the type error; the other formats
    // ignore `res`.
    case RowFormat::Ico: return IconExtension(GetResType(res));
    case RowFormat::Bmp: return ".bmp";
    case RowFormat::Gif: return ".gif";
    case RowFormat::Png: return ".png";
  }
  return "";
}

namespace {

void Write(const TResource& res, const std::string& basePath, const RowSaveSettings& settings) {
  // noClobber reaches every writer as NoReplace, so the write itself still keeps a file that was
  // created after the NameTaken look.
  const WriteMode mode = settings.noClobber ? WriteMode::NoReplace : WriteMode::Replace;
  switch (settings.format) {
    case RowFormat::Ico: return SaveResAsIconFile(res, basePath, mode);
    case RowFormat::Bmp: return SaveResAsBmpFile(res, basePath, settings.backColor, mode);
    case RowFormat::Gif:
      if (settings.transparent) return SaveResAsTransparentGifFile(res, basePath, mode);
      return SaveResAsGifFile(res, basePath, settings.backColor, mode);
    case RowFormat::Png:
      if (settings.transparent) return SaveResAsTransparentPngFile(res, basePath, mode);
      return SaveResAsPngFile(res, basePath, settings.backColor, mode);
  }
}

}  // namespace

void SaveRows(const TLVItemList& items, const std::vector<size_t>& rows, const std::string& folder,
              const RowSaveSettings& settings, const RowSaveEvents& events) {
  UniqueFileNames names;
  for (size_t row : rows) {
    const TLVItem& item = items.Items(row);
    const TResource& res = *item.FResource;
    if (events.OnRow) events.OnRow(row);
    try {
      const std::string extension = RowFileExtension(settings.format, res);
      const std::string wanted = RowBasePath(folder, item);
      // This check comes before the name is claimed, so a skipped GIF row takes no name, and a
      // later row with the same name gets it without a suffix.
      if (settings.format == RowFormat::Gif && !settings.transparent && !GifSaveWrites(res)) {
        if (events.OnSkipped) events.OnSkipped(row, wanted + extension, RowSkip::TwoColorGif);
        continue;
      }
      const std::string basePath = names.Claim(wanted, extension);
      if (basePath != wanted && events.OnRenamed) events.OnRenamed(row, wanted + extension, basePath + extension);
      // Names are unique within the save, so a file that is there now was there before it.
      // The look spares the rendering; the write itself keeps a file that appears meanwhile.
      if (settings.noClobber && NameTaken(basePath + extension)) {
        if (events.OnSkipped) events.OnSkipped(row, basePath + extension, RowSkip::Existed);
        continue;
      }
      Write(res, basePath, settings);
    } catch (const EFileExists& kept) {
      if (events.OnSkipped) events.OnSkipped(row, kept.Path(), RowSkip::Existed);
    } catch (Error& error) {
      ExplainRecordError(error, res);
      throw;
    }
  }
}

void ExplainRecordError(Error& error, const TResource& res) {
  ExplainImageError(error, GetResHeaderView(res));
}

}  // namespace pictrove
