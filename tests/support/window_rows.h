// Rows put straight into the desktop program's list, and the header a user clicks, for tests of
// what the window does with its rows.
#pragma once

#include <QByteArray>
#include <QHeaderView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/list_view.h"
#include "app/main_form.h"
#include "platform/byte_view.h"
#include "support/icon_bytes.h"

namespace pictrove::test {

// Adds a row named `name` holding a single-image record of `type` (1 icon, 2 cursor), with its
// picture, and shows it.
inline void AddRecordRow(TMainForm& form, const std::string& name, uint16_t type, const Bytes& image) {
  auto item = std::make_unique<TLVItem>();
  item->FResource = std::make_unique<TResource>();
  const Bytes record = Record(type, image);
  item->FResource->WriteBytes(ByteView(record));
  item->FName = name;
  item->FSource = "/nowhere/" + name;
  item->FImageIndex = form.AddPicture(*item->FResource);
  form.FItems.Add(std::move(item));
  form.RefreshList();
}

// The record bytes of row `row`.
inline QByteArray RecordBytes(const TMainForm& form, size_t row) {
  const std::vector<uint8_t>& bytes = form.FItems.Items(row).FResource->Bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Clicks the header of the details view's `column`, as a user sorts by it.
inline void ClickColumnHeader(TMainForm& form, int column) {
  QHeaderView* header = form.ListView->ReportView()->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
}

}  // namespace pictrove::test
