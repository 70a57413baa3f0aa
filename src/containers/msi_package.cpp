/*
 * Reads an MSI package as a sequence of members. Open checks the compound file with libgsf, opens
 * the database read-only with libmsi, and lists each Binary and Icon key and each embedded Media
 * cabinet as an entry; it also builds a map from File key to long name. Next walks these entries
 * in order and opens each one's Data stream with a query. A plain stream is one member; a cabinet
 * stream is fed to libarchive through ReadCabinet and yields one member per cabinet file. Read
 * takes bytes from whichever is open, and CloseMember releases everything between entries.
 */
#include "containers/msi_package.h"

#include <archive_entry.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-stdio.h>

#include <mutex>

namespace {

// Discards every message given to it; set as the handler of the library domains below.
void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libmsi and libgsf report a damaged package on standard error besides returning its error;
// the container's warning already says it, so the messages of their own domains are dropped.
// libmsi also logs in the default domain, which is the host program's: a compound file is
// opened with libgsf first (Compound below), so that libmsi never sees one it cannot open.
void QuietenLibraries() {
  // The handlers are set once per process, by whichever thread opens the first package.
  static std::once_flag once;
  std::call_once(once, [] {
    // Error and fatal levels are left out of this set, so messages at those levels are not sent to
    // Quiet.
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                    G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    for (const char* domain : {"libgsf:msole", "libgsf", "libmsi"}) {
      g_log_set_handler(domain, levels, Quiet, nullptr);
    }
  });
}

constexpr size_t kBlockSize = size_t{64} << 10;

// Takes ownership of a GLib string: copies it, with null read as empty, and frees it.
std::string Take(gchar* text) {
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// Takes ownership of the error: returns its message, or fallback when there is no error or no
// message, and frees the error.
std::string Message(GError* error, const char* fallback) {
  std::string out = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return out;
}

// A File table name is "SHORT|long" or a single name.
std::string LongName(const std::string& fileName) {
  // With no bar the whole name is returned; "README~1.TXT|readme.txt" gives "readme.txt", the part
  // after the first bar.
  const size_t bar = fileName.find('|');
  return bar == std::string::npos ? fileName : fileName.substr(bar + 1);
}

}  // namespace

// CloseMember runs first, so the query, record, stream and cabinet of a member in progress are
// released before the database they came from.
MsiPackage::~MsiPackage() {
  CloseMember();
  if (database_ != nullptr) g_object_unref(database_);
}

namespace {

// True when libgsf opens the compound file at `path`, as libmsi will; else `why` says why.
bool Compound(const char* path, std::string& why) {
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(path, &error);
  if (input == nullptr) {
    why = Message(error, "cannot be read");
    return false;
  }
  // Only whether the structure opens matters; both objects are released here, and libmsi opens the
  // path again by itself.
  GsfInfile* file = gsf_infile_msole_new(input, &error);
  g_object_unref(input);
  if (file == nullptr) {
    why = Message(error, "damaged compound file");
    return false;
  }
  g_object_unref(file);
  return true;
}

}  // namespace

// A compound file whose structure libgsf cannot read is damaged, whatever it held; one that
// reads but is no package (an Office document) is only a file.
MsiPackage::Opened MsiPackage::Open(const char* path) {
  QuietenLibraries();
  if (!Compound(path, error_)) return Opened::Damaged;
  GError* error = nullptr;
  // Any failure of libmsi means no package; its error is freed without being kept.
  database_ = libmsi_database_new(path, LIBMSI_DB_FLAGS_READONLY, nullptr, &error);
  if (database_ == nullptr) {
    if (error != nullptr) g_error_free(error);
    return Opened::NotPackage;
  }
  // The Name of each row of the Binary and Icon tables becomes an entry; a missing table adds
  // nothing, because Column returns no rows.
  for (const char* table : {"Binary", "Icon"}) {
    for (std::string& key : Column((std::string("SELECT `Name` FROM `") + table + "`").c_str())) {
      entries_.push_back({table, std::move(key), false});
    }
  }
  for (const std::string& cabinet : Column("SELECT `Cabinet` FROM `Media`")) {
    // Only a Cabinet value of '#' followed by at least one character is an embedded stream:
    // "#data1.cab" becomes key "data1.cab" in _Streams, while an external cabinet name or a bare
    // "#" is skipped.
    if (cabinet.size() > 1 && cabinet[0] == '#') entries_.push_back({"_Streams", cabinet.substr(1), true});
  }
  const std::vector<std::string> keys = Column("SELECT `File` FROM `File`");
  const std::vector<std::string> names = Column("SELECT `FileName` FROM `File`");
  // The two columns come from separate queries and are paired by row position; only as many pairs
  // as the shorter list holds are kept, and a repeated key keeps its last name.
  for (size_t i = 0; i < keys.size() && i < names.size(); ++i) longNames_[keys[i]] = LongName(names[i]);
  // A package with no Binary, Icon or embedded cabinet entry counts as no package, even though
  // libmsi opened it.
  return entries_.empty() ? Opened::NotPackage : Opened::Package;
}

// The first column of every row of `query`; none when the table is missing.
std::vector<std::string> MsiPackage::Column(const char* query) {
  std::vector<std::string> values;
  GError* error = nullptr;
  LibmsiQuery* rows = libmsi_query_new(database_, query, &error);
  // A failed prepare and a failed execute both give an empty list, after freeing whatever was
  // made.
  if (rows == nullptr || !libmsi_query_execute(rows, nullptr, &error)) {
    if (error != nullptr) g_error_free(error);
    if (rows != nullptr) g_object_unref(rows);
    return values;
  }
  // Fetching stops at the first null row, whether at the end or on an error; the rows already read
  // are kept and the error is freed.
  while (LibmsiRecord* row = libmsi_query_fetch(rows, &error)) {
    values.push_back(Take(libmsi_record_get_string(row, 1)));
    g_object_unref(row);
  }
  if (error != nullptr) g_error_free(error);
  libmsi_query_close(rows, nullptr);
  g_object_unref(rows);
  return values;
}

void MsiPackage::CloseMember() {
  if (cabinet_ != nullptr) {
    // The cabinet's raw byte count is added before its reader is freed, because it cannot be asked
    // for afterwards; a negative count adds nothing.
    const la_int64_t read = archive_filter_bytes(cabinet_, -1);
    consumed_ += read > 0 ? static_cast<uint64_t>(read) : 0;
    archive_read_free(cabinet_);
    cabinet_ = nullptr;
  }
  // Released stream first, then record, then query, the reverse of how they were obtained.
  if (stream_ != nullptr) g_object_unref(stream_);
  if (record_ != nullptr) g_object_unref(record_);
  if (query_ != nullptr) {
    libmsi_query_close(query_, nullptr);
    g_object_unref(query_);
  }
  // Nulled so that a later call, such as the one in the destructor, frees nothing twice.
  stream_ = nullptr;
  record_ = nullptr;
  query_ = nullptr;
}

bool MsiPackage::OpenStream(const Entry& entry) {
  GError* error = nullptr;
  // The key is bound as a parameter; only the table name, taken from entries_, is put into the
  // text.
  const std::string text = "SELECT `Data` FROM `" + entry.table + "` WHERE `Name` = ?";
  query_ = libmsi_query_new(database_, text.c_str(), &error);
  LibmsiRecord* key = libmsi_record_new(1);
  libmsi_record_set_string(key, 1, entry.key.c_str());
  const bool run = query_ != nullptr && libmsi_query_execute(query_, key, &error);
  g_object_unref(key);
  // Fetched only after a successful execute; otherwise record_ and stream_ stay null, and a query
  // already made is released by the next CloseMember.
  if (run) record_ = libmsi_query_fetch(query_, &error);
  if (record_ != nullptr) stream_ = libmsi_record_get_stream(record_, 1);
  // Every failure along the way ends here: error_ names the entry as TABLE.KEY and carries
  // libmsi's message when one was set.
  if (stream_ == nullptr) {
    error_ = entry.table + "." + entry.key + ": " + Message(error, "stream cannot be read");
    return false;
  }
  if (error != nullptr) g_error_free(error);
  return true;
}

// libarchive's read callback, with self being the package passed to archive_read_open. Each call
// reads up to one 64 KiB block of the current stream into block_, which must stay unchanged until
// the next call. A count of 0 is the end of the input; on an error the message is set on the
// reader and -1 is returned.
la_ssize_t MsiPackage::ReadCabinet(archive* reader, void* self, const void** buffer) {
  auto* package = static_cast<MsiPackage*>(self);
  GError* error = nullptr;
  const gssize got = g_input_stream_read(package->stream_, package->block_.data(), package->block_.size(), nullptr, &error);
  if (got < 0) {
    archive_set_error(reader, EIO, "%s", Message(error, "stream cannot be read").c_str());
    return -1;
  }
  *buffer = package->block_.data();
  return got;
}

bool MsiPackage::OpenCabinet(const std::string& name) {
  // Sized before archive_read_open, which may already call ReadCabinet.
  block_.resize(kBlockSize);
  cabinet_ = archive_read_new();
  if (cabinet_ == nullptr) return false;
  archive_read_support_format_cab(cabinet_);
  // On failure the reader stays in cabinet_, so the next CloseMember frees it and counts its
  // bytes.
  if (archive_read_open(cabinet_, this, nullptr, ReadCabinet, nullptr) != ARCHIVE_OK) {
    const char* text = archive_error_string(cabinet_);
    error_ = name + ": " + (text != nullptr ? text : "not a cabinet");
    return false;
  }
  // cabinetName_ prefixes the name of each file this cabinet yields.
  cabinetName_ = name;
  return true;
}

int MsiPackage::Next(std::string& name) {
  for (;;) {
    // A cabinet in progress yields its next file; at its end it is closed and the loop moves on to
    // the next entry.
    if (cabinet_ != nullptr) {
      archive_entry* entry = nullptr;
      const int status = archive_read_next_header(cabinet_, &entry);
      if (status == ARCHIVE_EOF) {
        CloseMember();
        continue;
      }
      // Warnings are accepted and the header is used; only worse statuses end the package.
      if (status < ARCHIVE_WARN) {
        const char* text = archive_error_string(cabinet_);
        error_ = text != nullptr ? text : "damaged cabinet";
        return -1;
      }
      const char* path = archive_entry_pathname(entry);
      const std::string key = path != nullptr ? path : "";
      const auto found = longNames_.find(key);
      // The name is the key libarchive reports, replaced by its long name when the map has a
      // non-empty one: key F1 mapped to "readme.txt" in data1.cab gives "data1.cab!/readme.txt".
      name = cabinetName_ + "!/" + (found != longNames_.end() && !found->second.empty() ? found->second : key);
      return 0;
    }
    CloseMember();
    // next_ advances even when the entry then fails to open, so another call starts at the
    // following entry.
    if (next_ >= entries_.size()) return 1;
    const Entry& entry = entries_[next_++];
    if (!OpenStream(entry)) return -1;
    // A cabinet gives no member of its own: the loop goes back to read its first file, and an
    // empty cabinet moves straight on to the next entry.
    if (entry.cabinet) {
      if (!OpenCabinet(entry.key)) return -1;
      continue;
    }
    name = entry.table + "." + entry.key;
    return 0;
  }
}

long MsiPackage::Read(void* buffer, size_t size) {
  if (cabinet_ != nullptr) {
    const la_ssize_t got = archive_read_data(cabinet_, buffer, size);
    // A count of 0 is the end of the current cabinet file.
    if (got >= 0) return static_cast<long>(got);
    const char* text = archive_error_string(cabinet_);
    error_ = text != nullptr ? text : "undecodable data";
    // ARCHIVE_FATAL is reported as damaged (-2); any other error, such as data libarchive cannot
    // decode, as -1.
    return got == ARCHIVE_FATAL ? -2 : -1;
  }
  // With no stream open, for example after the last entry, the read is empty.
  if (stream_ == nullptr) return 0;
  GError* error = nullptr;
  const gssize got = g_input_stream_read(stream_, buffer, size, nullptr, &error);
  if (got < 0) {
    error_ = Message(error, "stream cannot be read");
    return -2;
  }
  // Only plain streams are counted here; cabinet bytes are counted by libarchive and added in
  // Consumed and CloseMember.
  consumed_ += static_cast<uint64_t>(got);
  return static_cast<long>(got);
}

// Adds the open cabinet's raw bytes so far to those already counted, so the total does not drop
// when CloseMember folds them into consumed_.
uint64_t MsiPackage::Consumed() const {
  const la_int64_t read = cabinet_ != nullptr ? archive_filter_bytes(cabinet_, -1) : 0;
  return consumed_ + (read > 0 ? static_cast<uint64_t>(read) : 0);
}
