/*
 * Builds the MIME data for copied or dragged rows. The run's private temporary folder is made on
 * first use, and each call writes the rows' files into a new numbered subfolder. Their URLs go
 * both into the URL list and into the GNOME copied-files payload, and the first row's picture is
 * added as PNG when it renders. PictureAsPng renders a record and encodes it in memory.
 */
#include "app/row_transfer.h"

#include <QBuffer>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "app/qt_strings.h"
#include "app/record_picture.h"
#include "platform/errors.h"
#include "workflow/row_files.h"

namespace pictrove {

TRowTransfer::TRowTransfer() = default;
TRowTransfer::~TRowTransfer() = default;

QString TRowTransfer::Folder() const { return folder_ != nullptr ? folder_->path() : QString(); }

std::unique_ptr<QMimeData> TRowTransfer::MimeData(const TLVItemList& items, const std::vector<size_t>& rows) {
  if (folder_ == nullptr) {
    // QTemporaryDir makes the folder with mode 0700.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pictrove-XXXXXX"));
    if (!folder->isValid()) throw EFCreateError(QDir::tempPath().toStdString(), folder->errorString().toStdString());
    folder_ = std::move(folder);
  }
  // The pre-increment numbers the subfolders 1, 2, 3 and so on, so a later copy never reuses a
  // folder whose files a paste may still be reading.
  const QString batch = folder_->filePath(QString::number(++batches_));
  if (!QDir().mkdir(batch, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
    throw EFCreateError(batch.toStdString());
  }

  QList<QUrl> urls;
  // The GNOME payload is the word copy followed by one encoded file URL per line, in the order
  // WriteRowIconFiles returns the paths.
  QByteArray copiedFiles("copy");
  for (const std::string& path : WriteRowIconFiles(items, rows, batch.toStdString())) {
    const QUrl url = QUrl::fromLocalFile(ToQt(path));
    urls << url;
    copiedFiles += '\n' + url.toEncoded();
  }

  auto data = std::make_unique<QMimeData>();
  if (!rows.empty()) {
    const QByteArray png = PictureAsPng(*items.Items(rows.front()).FResource);
    if (!png.isEmpty()) data->setData(QString::fromLatin1(kPngMimeType), png);
  }
  data->setUrls(urls);
  data->setData(QString::fromLatin1(kGnomeCopiedFilesMimeType), copiedFiles);
  return data;
}

QByteArray PictureAsPng(const TResource& res) {
  const QImage picture = RecordPicture(res);
  if (picture.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // A failed encode also gives an empty array, which MimeData takes as no picture and leaves
  // image/png out.
  if (!picture.save(&buffer, "PNG")) return {};
  return png;
}

}  // namespace pictrove
