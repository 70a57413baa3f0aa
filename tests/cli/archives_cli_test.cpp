// --archives: containers built here with the real tools from the fixtures, each checked against
// the folder command over the tree that bsdtar unpacks from it (only the source differs).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "platform/streams.h"
#include "support/icon_bytes.h"
#include "support/pe_builder.h"
#include "support/cli_run.h"
#include "support/member_rows.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using test::Invoke;
using test::Result;

using test::AsMember;
using test::AsStandardInput;
using test::ByMember;
using test::Lines;
using test::MemberRows;
using test::Shell;

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::map<std::string, std::vector<uint8_t>> FilesIn(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  return files;
}

// The regular members of `archive` in its own order, as bsdtar lists them.
std::vector<std::string> MemberOrder(const std::string& archive) {
  std::vector<std::string> members;
  for (std::string line : Lines(test::CaptureText("bsdtar -tvf '" + archive + "'"))) {
    if (line.empty() || line[0] != '-') continue;  // regular files only
    std::string name = line.substr(line.find_last_of(' ') + 1);
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    members.push_back(name);
  }
  return members;
}

class ArchivesCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree every container is made of: PE files, icon and cursor files, and a file that
    // holds nothing, in two folders.
    fs::create_directories(tree + "/bin");
    fs::create_directories(tree + "/res");
    fs::copy_file(test::Fixture("cursors_and_icons.dll"), tree + "/bin/cursors_and_icons.dll");
    fs::copy_file("/usr/lib/python3/dist-packages/distlib/w32.exe", tree + "/bin/w32.exe");
    fs::copy_file(test::Fixture("arrow.cur"), tree + "/res/arrow.cur");
    fs::copy_file(test::Fixture("green16_8bit.ico"), tree + "/res/green16_8bit.ico");
    WriteWholeFile(tree + "/res/readme.txt", ByteView(std::vector<uint8_t>{'h', 'i', '\n'}));
  }

  // Builds `archive` in the work folder from the tree with `command` (run in the tree).
  std::string Build(const std::string& archive, const std::string& command) {
    const std::string path = dir / archive;
    EXPECT_EQ(Shell(tree, command), 0) << command;
    return path;
  }

  // The oracle: rows of the archive by member equal the folder command's rows over the tree
  // bsdtar unpacks, member by member in the container's order; and so do the saved icons.
  void ExpectOracle(const std::string& archive, const std::string& unpackInside = "") {
    SCOPED_TRACE(archive);
    const std::string unpacked = dir / ("x-" + fs::path(archive).filename().string());
    fs::create_directories(unpacked);
    ASSERT_EQ(Shell(unpacked, "bsdtar -xf '" + archive + "'"), 0);
    std::string prefix = archive + "!/";
    std::string folder = unpacked;
    if (!unpackInside.empty()) {  // a package: its data archive, unpacked in turn
      folder = unpacked + "/data";
      fs::create_directories(folder);
      ASSERT_EQ(Shell(folder, "bsdtar -xf '" + unpacked + "/" + unpackInside + "'"), 0);
      prefix += unpackInside + "!/";
    }
    const Result ours = Invoke({"list", "--archives", archive});
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    const Result theirs = Invoke({"list", folder});
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    const MemberRows got = ByMember(ours.out, prefix);
    const MemberRows want = ByMember(theirs.out, folder + "/");
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.rows.size(), 4u);  // every file but readme.txt has rows
    if (unpackInside.empty()) {
      std::vector<std::string> order = MemberOrder(archive);
      std::erase_if(order, [&](const std::string& name) { return got.rows.count(name) == 0; });
      EXPECT_EQ(got.order, order);
    }
    ASSERT_EQ(Invoke({"save", "--archives", "--format=ico", "--output=" + dir / "ours", archive}).status, 0);
    ASSERT_EQ(Invoke({"save", "--format=ico", "--output=" + dir / "theirs", folder}).status, 0);
    EXPECT_EQ(FilesIn(dir / "ours"), FilesIn(dir / "theirs"));
    fs::remove_all(dir / "ours");
    fs::remove_all(dir / "theirs");
  }

  test::TempDir dir;
  const std::string tree = dir / "tree";
};

TEST_F(ArchivesCliTest, EachKindGivesTheRowsOfItsUnpackedTree) {
  ExpectOracle(Build("w.zip", "zip -qr '" + dir / "w.zip" + "' ."));
  ExpectOracle(Build("w.7z", "7z a -mf=off '" + dir / "w.7z" + "' ."));
  ExpectOracle(Build("w.tar.xz", "tar cJf '" + dir / "w.tar.xz" + "' ."));
  ExpectOracle(Build("w.tar.zst", "tar --zstd -cf '" + dir / "w.tar.zst" + "' ."));
  ExpectOracle(Build("w.tgz", "tar czf '" + dir / "w.tgz" + "' bin res"));
  ExpectOracle(Build("w.cab", "gcab -cz '" + dir / "w.cab" + "' bin/* res/*"));
  ExpectOracle(Build("w.iso", "xorriso -as mkisofs -quiet -J -R -o '" + dir / "w.iso" + "' ."));
  ExpectOracle(Build("w.cpio", "find . -type f | bsdtar --format=newc -cf '" + dir / "w.cpio" + "' -T -"));
}

TEST_F(ArchivesCliTest, APackageIsReadThroughItsDataArchive) {
  fs::create_directories(dir / "pkg/DEBIAN");
  fs::create_directories(dir / "pkg/usr/share");
  fs::copy(tree, dir / "pkg/usr/share/w", fs::copy_options::recursive);
  WriteWholeFile(dir / "pkg/DEBIAN/control",
                 ByteView(TextBytes("Package: w\nVersion: 1\nArchitecture: all\nMaintainer: x <x@y>\nDescription: w\n")));
  ASSERT_EQ(Shell(dir.Path(), "dpkg-deb --root-owner-group -Zxz --build pkg w.deb"), 0);
  const Result r = Invoke({"list", "--archives", dir / "w.deb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\tIcon\t" + dir / "w.deb!/data.tar.xz!/usr/share/w/bin/w32.exe\n"));
  const Result plain = Invoke({"list", dir / "pkg/usr/share/w"});
  EXPECT_EQ(ByMember(r.out, dir / "w.deb!/data.tar.xz!/usr/share/w/").rows,
            ByMember(plain.out, dir / "pkg/usr/share/w/").rows);
  // The same package made with ar's deterministic mode, whose modes have no file-type bits.
  ASSERT_EQ(Shell(dir.Path(), "mkdir ar && cd ar && ar x ../w.deb && ar rcD ../d.deb debian-binary control.tar.* data.tar.xz"),
            0);
  const Result deterministic = Invoke({"list", "--archives", dir / "d.deb"});
  EXPECT_EQ(deterministic.status, 0) << deterministic.err;
  EXPECT_EQ(ByMember(deterministic.out, dir / "d.deb!/").rows, ByMember(r.out, dir / "w.deb!/").rows);
}

// A package cut short inside its data archive: the members before the cut give their rows, the
// member being read when the data ends is searched as far as it came, and warnings name both.
TEST_F(ArchivesCliTest, ACutPackageKeepsWhatCameBeforeTheCut) {
  ASSERT_EQ(Shell(tree, "head -c 1M /dev/urandom > z.bin && cp bin/w32.exe y.exe && "
                        "tar cJf '" + dir / "data.tar.xz" + "' bin res y.exe z.bin && "
                        "cd '" + dir.Path() + "' && ar rc w.deb data.tar.xz"),
            0);
  const std::vector<uint8_t> whole = ReadWholeFile(dir / "w.deb");
  const std::string cut = dir.Write("cut.deb", std::vector<uint8_t>(whole.begin(), whole.end() - (300 << 10)));
  const Result r = Invoke({"list", "--archives", cut});
  EXPECT_EQ(r.status, 1);
  const Result plain = Invoke({"list", tree + "/bin", tree + "/res", tree + "/y.exe"});
  EXPECT_EQ(ByMember(r.out, cut + "!/data.tar.xz!/").rows, ByMember(plain.out, tree + "/").rows);
  const std::vector<std::string> warnings = Lines(r.err);
  ASSERT_EQ(warnings.size(), 2u) << r.err;
  EXPECT_THAT(warnings[0], ::testing::StartsWith("pictrove-cli: warning: " + cut + "!/data.tar.xz: the container "
                                                 "cannot be read further: "));
  EXPECT_THAT(warnings[1], ::testing::StartsWith("pictrove-cli: warning: " + cut + "!/data.tar.xz!/z.bin: the "
                                                 "container cannot be read further: "));
}

// An MSI package made by wixl: its Icon and Binary streams and the files of its embedded
// cabinet, named by the File table, against what msiinfo extracts and bsdtar unpacks.
TEST_F(ArchivesCliTest, AnMsiPackageGivesItsStreamsAndItsCabinetsFiles) {
  const std::string wxs =
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<Wix xmlns='http://schemas.microsoft.com/wix/2006/wi'>\n"
      " <Product Id='*' Name='W' Language='1033' Version='1.0.0' Manufacturer='P'\n"
      "          UpgradeCode='12345678-1234-1234-1234-123456789012'>\n"
      "  <Package InstallerVersion='200' Compressed='yes'/>\n"
      "  <Media Id='1' Cabinet='w.cab' EmbedCab='yes'/>\n"
      "  <Icon Id='app.ico' SourceFile='res/green16_8bit.ico'/>\n"
      "  <Binary Id='pointer' SourceFile='res/arrow.cur'/>\n"
      "  <Directory Id='TARGETDIR' Name='SourceDir'><Directory Id='ProgramFilesFolder'>\n"
      "   <Directory Id='INSTALLDIR' Name='W'>\n"
      "    <Component Id='Main' Guid='11111111-2222-3333-4444-555555555555'>\n"
      "     <File Id='w32exe' Name='w32.exe' Source='bin/w32.exe' KeyPath='yes'/>\n"
      "     <File Id='dllfile' Name='cursors_and_icons.dll' Source='bin/cursors_and_icons.dll'/>\n"
      "    </Component>\n"
      "   </Directory></Directory></Directory>\n"
      "  <Feature Id='F' Level='1'><ComponentRef Id='Main'/></Feature>\n"
      "  <Property Id='ARPPRODUCTICON' Value='app.ico'/>\n"
      " </Product>\n"
      "</Wix>\n";
  WriteWholeFile(tree + "/w.wxs", ByteView(TextBytes(wxs)));
  const std::string msi = Build("w.msi", "wixl -o '" + dir / "w.msi" + "' w.wxs");
  const std::string out = dir / "x";
  fs::create_directories(out + "/cab");
  ASSERT_EQ(Shell(out, "msiinfo extract '" + msi + "' Icon.app.ico > Icon.app.ico && msiinfo extract '" + msi +
                           "' Binary.pointer > Binary.pointer && msiinfo extract '" + msi + "' w.cab > ../w.cab && "
                           "cd cab && bsdtar -xf ../../w.cab && mv w32exe w32.exe && mv dllfile cursors_and_icons.dll"),
            0);
  const Result ours = Invoke({"list", "--archives", msi});
  EXPECT_EQ(ours.status, 0) << ours.err;
  std::string renamed = ours.out;
  for (size_t at = 0; (at = renamed.find("w.cab!/", at)) != std::string::npos;) renamed.replace(at, 7, "cab/");
  const MemberRows got = ByMember(renamed, msi + "!/");
  EXPECT_EQ(got.rows, ByMember(Invoke({"list", out}).out, out + "/").rows);
  EXPECT_EQ(got.order, (std::vector<std::string>{"Icon.app.ico", "cab/w32.exe", "cab/cursors_and_icons.dll"}));
  // Cut, it ends with a warning naming it and the reason, and the libraries say nothing of
  // their own on standard error.
  const std::vector<uint8_t> bytes = ReadWholeFile(msi);
  for (size_t cut : {bytes.size() / 2, bytes.size() - 4096}) {
    const std::string damaged = dir.Write("cut.msi", std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    const Result r = Invoke({"list", "--archives", damaged});
    EXPECT_EQ(r.status, 1) << cut;
    EXPECT_EQ(r.err, "pictrove-cli: warning: " + damaged +
                         ": the container cannot be read further: Inconsistent block allocation table\n");
    const std::string said = test::CaptureText("'" + std::string(PICTROVE_CLI) + "' list --archives '" + damaged + "' 2>&1 >/dev/null");
    EXPECT_EQ(said.find("**"), std::string::npos) << said;
  }
}

// A stored ("-lh0-") LHA archive, level 0 headers, as old Japanese software came.
std::vector<uint8_t> StoredLha(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  const auto crc16 = [](const std::vector<uint8_t>& data) {
    uint16_t crc = 0;
    for (uint8_t byte : data) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
  };
  const auto put32 = [](std::vector<uint8_t>& out, size_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  std::vector<uint8_t> out;
  for (const auto& [name, data] : files) {
    std::vector<uint8_t> header = {'-', 'l', 'h', '0', '-'};
    put32(header, data.size());
    put32(header, data.size());
    put32(header, 0x5A210000);  // a DOS time stamp
    header.push_back(0x20);     // attribute
    header.push_back(0);        // level
    header.push_back(static_cast<uint8_t>(name.size()));
    header.insert(header.end(), name.begin(), name.end());
    const uint16_t crc = crc16(data);
    header.push_back(static_cast<uint8_t>(crc));
    header.push_back(static_cast<uint8_t>(crc >> 8));
    uint8_t sum = 0;
    for (uint8_t byte : header) sum = static_cast<uint8_t>(sum + byte);
    out.push_back(static_cast<uint8_t>(header.size()));
    out.push_back(sum);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(0);
  return out;
}

TEST_F(ArchivesCliTest, AStoredLhaArchive) {
  const std::string lzh = dir.Write("old.lzh", StoredLha({{"w32.exe", ReadWholeFile(tree + "/bin/w32.exe")},
                                                           {"arrow.cur", ReadWholeFile(tree + "/res/arrow.cur")}}));
  const Result r = Invoke({"list", "--archives", lzh});
  EXPECT_EQ(r.status, 0) << r.err;
  const Result plain = Invoke({"list", tree + "/bin/w32.exe", tree + "/res/arrow.cur"});
  std::string expected;
  for (const std::string& line : Lines(plain.out)) {
    const std::string own = line.substr(line.rfind('/') + 1);
    expected += line.substr(0, line.rfind('\t') + 1) + lzh + "!/" + own + "\n";
  }
  EXPECT_EQ(r.out, expected);
}

// Member names outside ASCII: UTF-8 where the archive says so (zip's flag, 7z, cab); an LHA
// archive's as CP932, or as ISO-8859-1 when they are no CP932; a zip's without the flag as
// their bytes, as a loose file's name. Each against bsdtar told the same charset.
TEST_F(ArchivesCliTest, NamesOutsideAsciiAsTheirArchivesStateThem) {
  const std::vector<uint8_t> cursor = ReadWholeFile(tree + "/res/arrow.cur");
  const std::string memo = "\xE3\x83\xA1\xE3\x83\xA2\xE5\xB8\xB3";  // メモ帳
  const std::string memoCp932 = "\x83\x81\x83\x82\x92\xA0";
  dir.Write("sjis.lzh", StoredLha({{memoCp932 + ".cur", cursor}}));
  dir.Write("latin1.lzh", StoredLha({{"\xFDte.cur", cursor}}));  // 0xFD is no CP932
  ASSERT_EQ(Shell(tree, "cp res/arrow.cur '" + memo + ".cur' && zip -q '" + dir / "utf8.zip" + "' '" + memo +
                            ".cur' && 7z a '" + dir / "utf8.7z" + "' '" + memo + ".cur' && gcab -c '" + dir / "utf8.cab" +
                            "' '" + memo + ".cur'"),
            0);
  // A zip of Python's zipfile with the name written in CP932 and the UTF-8 flag cleared.
  ASSERT_EQ(Shell(dir.Path(), "python3 -c \"import zipfile\n"
                              "class I(zipfile.ZipInfo):\n"
                              "  def _encodeFilenameFlags(self): return bytes.fromhex('8381838292a0')+b'.cur', 0\n"
                              "zipfile.ZipFile('sjis.zip','w').writestr(I('x'), open('" + tree + "/res/arrow.cur','rb').read())\""),
            0);
  const struct {
    std::string archive;
    std::string member;       // the name we show
    std::string bsdtarCharset;  // "" for bsdtar's own reading
    std::string bsdtarSays;     // bsdtar's listing, where it differs (bytes not UTF-8 in octal)
  } cases[] = {
      {"sjis.lzh", memo + ".cur", "CP932", ""},
      {"latin1.lzh", "\xC3\xBDte.cur", "ISO-8859-1", ""},
      {"utf8.zip", memo + ".cur", "", ""},
      {"utf8.7z", memo + ".cur", "", ""},
      {"utf8.cab", memo + ".cur", "", ""},
      {"sjis.zip", memoCp932 + ".cur", "", "\\203\\201\\203\\202\\222\\240.cur"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string archive = dir / c.archive;
    const Result r = Invoke({"list", "--archives", archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string options = c.bsdtarCharset.empty() ? "" : "--options hdrcharset=" + c.bsdtarCharset + " ";
    EXPECT_EQ(test::CaptureText("LC_ALL=C.UTF-8 bsdtar " + options + "-tf '" + archive + "'"),
              (c.bsdtarSays.empty() ? c.member : c.bsdtarSays) + "\n");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::EndsWith("\t" + archive + "!/" + c.member));
  }
  // The UTF-8 flag set over a name that is not UTF-8 (bsdtar passes such a member over): read
  // under a name of its place in the archive, with a warning.
  ASSERT_EQ(Shell(tree, "cp bin/w32.exe '" + memo + ".exe' && zip -q '" + dir / "program.zip" + "' '" + memo + ".exe'"), 0);
  std::vector<uint8_t> zip = ReadWholeFile(dir / "program.zip");
  for (size_t at = 0; (at = std::string(zip.begin(), zip.end()).find(memo, at)) != std::string::npos;) zip[at] = 0xFF;
  const std::string bad = dir.Write("bad.zip", zip);
  const Result r = Invoke({"list", "--archives", bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pictrove-cli: warning: " + bad + "!/[member 0]: its name is not the UTF-8 the archive says it is; read as [member 0]\n");
  EXPECT_THAT(r.out, ::testing::EndsWith("\t" + bad + "!/[member 0]\n"));
}

TEST_F(ArchivesCliTest, NestedSelfExtractingAndCompressedSingleFiles) {
  const std::string zip = Build("w.zip", "zip -qr '" + dir / "w.zip" + "' .");
  // An executable followed by a zip, and by a cabinet: read as the file it is, then its members.
  const std::string exe = tree + "/bin/w32.exe";
  ASSERT_EQ(Shell(dir.Path(), "cat '" + exe + "' w.zip > sfx.exe && zip -qA sfx.exe"), 0);
  Build("w.cab", "gcab -c '" + dir / "w.cab" + "' bin/* res/*");  // stored, for the nesting below
  ASSERT_EQ(Shell(dir.Path(), "cat '" + exe + "' w.cab > sfxcab.exe"), 0);
  for (const char* name : {"sfx.exe", "sfxcab.exe"}) {
    const std::string sfx = dir / name;
    const Result r = Invoke({"list", "--archives", sfx});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string asFile = Invoke({"list", sfx}).out;
    ASSERT_FALSE(asFile.empty());
    EXPECT_EQ(r.out.substr(0, asFile.size()), asFile) << name;
    EXPECT_EQ(ByMember(r.out.substr(asFile.size()), sfx + "!/").rows.size(), 4u) << name;
  }
  // x.exe.gz holds x.exe, named after the container less its suffix.
  ASSERT_EQ(Shell(dir.Path(), "cp '" + exe + "' x.exe && gzip -k x.exe && xz -k x.exe"), 0);
  const std::string asFile = Invoke({"list", dir / "x.exe"}).out;
  for (const char* suffix : {".gz", ".xz"}) {
    const std::string packed = dir / ("x.exe" + std::string(suffix));
    std::string expected = asFile;
    for (size_t at = 0; (at = expected.find(dir / "x.exe\n", at)) != std::string::npos; at += packed.size()) {
      expected.replace(at, (dir / "x.exe").size(), packed + "!/x.exe");
    }
    EXPECT_EQ(Invoke({"list", "--archives", packed}).out, expected);
  }
  // Nested: a zip of the zip, the cab and the compressed file; up to 4 levels.
  ASSERT_EQ(Shell(dir.Path(), "zip -q n1.zip w.zip w.cab x.exe.gz && zip -q n2.zip n1.zip && zip -q n3.zip n2.zip && "
                              "zip -q n4.zip n3.zip"), 0);
  const Result nested = Invoke({"list", "--archives", dir / "n2.zip"});
  EXPECT_EQ(nested.status, 0) << nested.err;
  EXPECT_THAT(nested.out, HasSubstr(dir / "n2.zip!/n1.zip!/w.zip!/bin/w32.exe\n"));
  EXPECT_THAT(nested.out, HasSubstr(dir / "n2.zip!/n1.zip!/w.cab!/res/arrow.cur\n"));
  EXPECT_THAT(nested.out, HasSubstr("x(0)\t32 x 32\t16\tIcon\t" + dir / "n2.zip!/n1.zip!/x.exe.gz!/x.exe\n"));
  EXPECT_THAT(Invoke({"list", "--archives", dir / "n3.zip"}).out, HasSubstr("n3.zip!/n2.zip!/n1.zip!/w.zip!/bin/w32.exe\n"));
  // Beyond 4 levels, containers are read as files (the cabinet stores its members as they are),
  // each with a warning naming it.
  const Result deep = Invoke({"list", "--archives", dir / "n4.zip"});
  EXPECT_THAT(deep.out, ::testing::Not(HasSubstr("w.cab!/")));
  EXPECT_THAT(deep.out, HasSubstr(dir / "n4.zip!/n3.zip!/n2.zip!/n1.zip!/w.cab\n"));
  EXPECT_EQ(deep.status, 1);
  std::string warned;
  for (const char* member : {"w.zip", "w.cab", "x.exe.gz"}) {
    warned += "pictrove-cli: warning: " + dir / "n4.zip!/n3.zip!/n2.zip!/n1.zip!/" + member +
              ": a container nested more than 4 levels deep; read as a file\n";
  }
  EXPECT_EQ(deep.err, warned);
}

TEST_F(ArchivesCliTest, WithoutTheOptionContainersAreFiles) {
  const std::string zip = Build("w.zip", "zip -q0r '" + dir / "w.zip" + "' .");
  const Result r = Invoke({"list", zip});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.out.empty());  // the header search finds the stored icons, as before
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("!/")));
  // No program links the archive library; the module is loaded when the option asks.
  EXPECT_THAT(test::CaptureText(std::string("ldd ") + PICTROVE_CLI), ::testing::Not(HasSubstr("libarchive")));
  const std::string missing = "PICTROVE_CONTAINER_MODULE=/nonexistent/pictrove-containers.so " + std::string(PICTROVE_CLI);
  EXPECT_EQ(Shell(dir.Path(), missing + " list w.zip"), 0);
  EXPECT_EQ(Shell(dir.Path(), missing + " list --archives w.zip"), 1);
  EXPECT_THAT(test::CaptureText("cd '" + dir.Path() + "' && " + missing + " list --archives w.zip 2>&1 || true"),
              HasSubstr("the container reader module pictrove-containers.so cannot be loaded"));
}

// A module of this major version at least as new as the core serves, calls added at its end
// and all; one of another major version is not used.
TEST_F(ArchivesCliTest, ANewerModuleServesAndOneOfAnotherMajorVersionDoesNot) {
  const std::string zip = Build("w.zip", "zip -qr '" + dir / "w.zip" + "' .");
  const std::string cli = "'" + std::string(PICTROVE_CLI) + "' list --archives w.zip";
  const std::string expected = test::CaptureText("cd '" + dir.Path() + "' && " + cli);
  ASSERT_NE(expected.find("w.zip!/"), std::string::npos);
  EXPECT_EQ(test::CaptureText("cd '" + dir.Path() + "' && PICTROVE_CONTAINER_MODULE=" PICTROVE_MODULE_NEWER " " + cli),
            expected);
  const std::string other = "PICTROVE_CONTAINER_MODULE=" PICTROVE_MODULE_NEXT_MAJOR " " + cli;
  EXPECT_EQ(Shell(dir.Path(), other + " > /dev/null 2>&1"), 1);
  EXPECT_THAT(test::CaptureText("cd '" + dir.Path() + "' && " + other + " 2>&1 || true"),
              HasSubstr("not a container reader module of this version"));
}

// A FIFO in a walked folder is no container and is never opened for reading (which would wait
// for a writer); ordinary files are only files, without the module being asked.
TEST_F(ArchivesCliTest, SpecialAndOrdinaryFilesStayFiles) {
  ASSERT_EQ(Shell(tree, "mkfifo res/pipe"), 0);
  EXPECT_EQ(Shell(dir.Path(), "timeout 20 '" + std::string(PICTROVE_CLI) + "' list --archives tree > out.txt"), 0);
  EXPECT_EQ(Shell(dir.Path(), "timeout 20 '" + std::string(PICTROVE_CLI) + "' list tree > plain.txt"), 0);
  EXPECT_EQ(ReadWholeFile(dir / "out.txt"), ReadWholeFile(dir / "plain.txt"));
  const std::string noModule = "PICTROVE_CONTAINER_MODULE=/nonexistent/pictrove-containers.so " + std::string(PICTROVE_CLI);
  EXPECT_EQ(Shell(dir.Path(), noModule + " list --archives tree/res/readme.txt tree/res/arrow.cur"), 0);
}

TEST_F(ArchivesCliTest, ReadAheadKeepsTheOrderOfAOneByOneRun) {
  Build("in/a.zip", "mkdir -p '" + dir / "in" + "' && zip -qr '" + dir / "in/a.zip" + "' .");
  Build("in/b.7z", "7z a -mf=off '" + dir / "in/b.7z" + "' .");
  Build("in/c.tar.xz", "tar cJf '" + dir / "in/c.tar.xz" + "' .");
  fs::copy(tree, dir / "in/plain", fs::copy_options::recursive);
  const Result one = Invoke({"list", "--archives", "--jobs=1", dir / "in"});
  const Result many = Invoke({"list", "--archives", "--jobs=4", dir / "in"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.err, one.err);
}

TEST_F(ArchivesCliTest, GroupsOfMembersAreReadFromTheirBytes) {
  const std::string zip = Build("w.zip", "zip -qr '" + dir / "w.zip" + "' .");
  const Result ours = Invoke({"list", "--groups", "--archives", zip});
  EXPECT_EQ(ours.status, 0) << ours.err;
  EXPECT_THAT(ours.out, HasSubstr("\tw32\t101\t0\tIcon\t32x32/4 16x16/4 32x32/8 16x16/8 48x48/32 32x32/32 16x16/32\t" +
                                  zip + "!/bin/w32.exe\n"));
  // Saved whole and by choice, the group files equal those of the unpacked tree.
  const std::string chosen = std::to_string(Lines(ours.out).size() - 1);
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--select=0," + chosen}}) {
    std::vector<std::string> args = {"save", "--format=groups", "--archives", "--output=" + dir / "ours", zip};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_EQ(Invoke(args).status, 0);
    EXPECT_EQ(Invoke({"save", "--format=groups", "--output=" + dir / "all", tree}).status, 0);
    const auto saved = FilesIn(dir / "ours");
    const auto all = FilesIn(dir / "all");
    EXPECT_EQ(saved.size(), extra.empty() ? all.size() : 2u);
    for (const auto& [name, bytes] : saved) EXPECT_EQ(bytes, all.at(name)) << name;
    fs::remove_all(dir / "ours");
  }
}

// A member larger than may be held in memory goes to the header search alone, read front to
// back: it finds what it finds in the file; the structure analysis is passed over.
TEST_F(ArchivesCliTest, AMemberTooLargeToHoldIsSearchedAsItComes) {
  const std::string dll = test::Fixture("cursors_and_icons.dll");
  ASSERT_EQ(Shell(dir.Path(), "truncate -s 300M big.bin && for at in 10 200 290; do dd if='" + dll +
                                  "' of=big.bin bs=1M seek=$at conv=notrunc; done && zip -q -0 big.zip big.bin"),
            0);
  const Result ours = Invoke({"list", "--archives", dir / "big.zip"});
  EXPECT_EQ(ours.status, 0) << ours.err;
  const std::string plain = Invoke({"list", dir / "big.bin"}).out;
  EXPECT_EQ(ByMember(ours.out, dir / "big.zip!/").rows, ByMember(plain, dir.Path() + "/").rows);
  EXPECT_EQ(Lines(ours.out).size(), 15u);
  // Too large to hold, the zip is walked where it lies in a tar; inside a compressed tar it
  // cannot be, and it is read as a file with a warning.
  ASSERT_EQ(Shell(dir.Path(), "tar cf big.tar big.zip && tar czf big.tgz big.zip"), 0);
  const Result stored = Invoke({"list", "--archives", dir / "big.tar"});
  EXPECT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(ByMember(stored.out, dir / "big.tar!/big.zip!/").rows, ByMember(ours.out, dir / "big.zip!/").rows);
  // So too in the same tar on standard input, held in memory.
  const std::string fromStdin =
      test::CaptureText("'" + std::string(PICTROVE_CLI) + "' list --archives - < '" + dir / "big.tar" + "' 2>&1");
  EXPECT_EQ(ByMember(fromStdin, "stdin!/big.zip!/").rows, ByMember(ours.out, dir / "big.zip!/").rows);
  fs::remove(dir / "big.tar");
  const Result compressed = Invoke({"list", "--archives", dir / "big.tgz"});
  EXPECT_EQ(compressed.status, 1);
  EXPECT_THAT(compressed.err, ::testing::StartsWith("pictrove-cli: warning: " + dir / "big.tgz!/big.zip: a container "
                                                    "larger than 256 MiB that is not stored as it is; read as a file\n"));
  fs::remove(dir / "big.tgz");
  // Stored in a tar held in memory, inside another: too large to hold beside it, it is
  // streamed, and the tar's stored bytes do not count as an expansion.
  ASSERT_EQ(Shell(dir.Path(), "truncate -s 140M big.bin && tar cf in.tar big.bin -C '" + tree +
                                  "/bin' w32.exe && tar cf out.tar in.tar && rm in.tar"),
            0);
  const Result nested = Invoke({"list", "--archives", dir / "out.tar"});
  EXPECT_EQ(nested.status, 0) << nested.err;
  EXPECT_THAT(nested.out, HasSubstr("w32(6)\t16 x 16\t0\tIcon\t" + dir / "out.tar!/in.tar!/w32.exe\n"));
  fs::remove(dir / "out.tar");
  fs::remove(dir / "big.bin");
  const Result pe = Invoke({"list", "--archives", "--method=pe", dir / "big.zip"});
  EXPECT_EQ(pe.status, 1);
  EXPECT_EQ(pe.err, "pictrove-cli: warning: " + dir / "big.zip!/big.bin: larger than 256 MiB: the structure analysis is "
                    "passed over\n");
}

// Hostile containers end within the bounds, with a warning and exit status 1.
TEST_F(ArchivesCliTest, BombsStopAtTheirBound) {
  ASSERT_EQ(Shell(dir.Path(), "head -c 200M /dev/zero | zip -q -9 bomb.zip -"), 0);
  ASSERT_EQ(Shell(dir.Path(), "cp bomb.zip b1.zip && cp bomb.zip b2.zip && zip -q nested.zip b1.zip b2.zip"), 0);
  ASSERT_EQ(Shell(dir.Path(), "truncate -s 200M zeros.bin && 7z a solid.7z zeros.bin && rm zeros.bin"), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bomb.zip", dir / "bomb.zip!/-"}, {"nested.zip", dir / "nested.zip!/b1.zip!/-"}, {"solid.7z", dir / "solid.7z!/zeros.bin"}};
  for (const auto& [name, member] : cases) {
    const Result r = Invoke({"list", "--archives", dir / name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "pictrove-cli: warning: " + member + ": expands more than 1000 times; stopped\n");
  }
}

TEST_F(ArchivesCliTest, DamagedContainersEndWithAWarning) {
  std::vector<std::string> kinds = {
      Build("w.zip", "zip -qr '" + dir / "w.zip" + "' ."), Build("w.7z", "7z a -mf=off '" + dir / "w.7z" + "' ."),
      Build("w.tar.xz", "tar cJf '" + dir / "w.tar.xz" + "' ."), Build("w.tar", "tar cf '" + dir / "w.tar" + "' ."),
      Build("w.cab", "gcab -cz '" + dir / "w.cab" + "' bin/* res/*"),
      Build("w.iso", "xorriso -as mkisofs -quiet -no-pad -J -R -o '" + dir / "w.iso" + "' .")};
  for (const std::string& archive : kinds) {
    const std::vector<uint8_t> bytes = ReadWholeFile(archive);
    for (size_t cut : {bytes.size() / 3, bytes.size() * 2 / 3}) {
      const std::string truncated = dir.Write("cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
      const Result r = Invoke({"list", "--archives", truncated});
      EXPECT_EQ(r.status, 1) << archive << " cut at " << cut << ": " << r.out;
      EXPECT_THAT(r.err, HasSubstr("pictrove-cli: warning: " + truncated)) << archive << " cut at " << cut;
    }
    for (size_t at = 0; at < bytes.size(); at += bytes.size() / 7 + 1) {
      std::vector<uint8_t> flipped = bytes;
      flipped[at] ^= 0x5A;
      const Result r = Invoke({"list", "--archives", dir.Write("flipped", flipped)});
      EXPECT_TRUE(r.status == 0 || r.status == 1) << archive << " flipped at " << at;
    }
  }
}

// Debian's 7z packs ARM64 code with a filter libarchive 3.6 cannot decode: the members before
// it stay, and the warning names it.
TEST_F(ArchivesCliTest, AFilterTheLibraryCannotDecode) {
  fs::create_directories(dir / "arm");
  fs::copy_file(test::Fixture("arrow.cur"), dir / "arm/arrow.cur");
  fs::copy_file("/usr/lib/python3/dist-packages/distlib/w64-arm.exe", dir / "arm/w64-arm.exe");
  ASSERT_EQ(Shell(dir / "arm", "7z a ../arm.7z arrow.cur w64-arm.exe"), 0);
  const Result r = Invoke({"list", "--archives", dir / "arm.7z"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "arrow(0)\t32 x 32\t2\tCursor\t" + dir / "arm.7z!/arrow.cur\n");
  EXPECT_THAT(r.err, ::testing::StartsWith("pictrove-cli: warning: " + dir / "arm.7z!/w64-arm.exe: "));
}

TEST_F(ArchivesCliTest, EncryptedMembersArePassedOver) {
  ASSERT_EQ(Shell(tree, "zip -q -P secret '" + dir / "e.zip" + "' bin/w32.exe && zip -q '" + dir / "e.zip" + "' res/arrow.cur"), 0);
  const Result r = Invoke({"list", "--archives", dir / "e.zip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "arrow(0)\t32 x 32\t2\tCursor\t" + dir / "e.zip!/res/arrow.cur\n");
  EXPECT_EQ(r.err, "pictrove-cli: warning: " + dir / "e.zip!/bin/w32.exe: encrypted; passed over\n");
}

// A program holding bytes that resemble an LHA header, followed by bytes that resemble a zip's
// start, is a program: the same rows as without --archives, from its path, from standard
// input and as a member, and no warning.
TEST_F(ArchivesCliTest, BytesResemblingAnArchiveInAProgramAreNoArchive) {
  std::vector<uint8_t> program = ReadWholeFile(tree + "/bin/w32.exe");
  std::vector<uint8_t> lha = {0x22, 0x00, '-', 'l', 'h', '5', '-'};
  lha.resize(lha.size() + 20);
  std::copy(lha.begin(), lha.end(), program.begin() + 0x600);  // in its code: its resources stay
  const std::vector<uint8_t> zip = {'P', 'K', 3, 4};
  program.insert(program.end(), zip.begin(), zip.end());
  program.resize(program.size() + 60);
  const std::string path = dir.Write("p.exe", program);
  ASSERT_EQ(Shell(dir.Path(), "tar cf p.tar p.exe"), 0);
  const Result plain = Invoke({"list", path});
  ASSERT_FALSE(plain.out.empty());
  const std::string fromStdin = "'" + std::string(PICTROVE_CLI) + "' list --archives - < '" + path + "' 2>&1";
  const std::string inTar = "'" + std::string(PICTROVE_CLI) + "' list --archives '" + dir / "p.tar" + "' 2>&1";
  const Result ours = Invoke({"list", "--archives", path});
  EXPECT_EQ(ours.status, 0);
  EXPECT_EQ(ours.err, "");
  EXPECT_EQ(ours.out, plain.out);
  std::string member = plain.out;
  for (size_t at = 0; (at = member.find(path, at)) != std::string::npos;) member.replace(at, path.size(), "stdin");
  for (size_t at = 0; (at = member.find("p(", at)) != std::string::npos;) member.replace(at, 2, "stdin(");
  EXPECT_EQ(test::CaptureText(fromStdin), member);
  member = plain.out;
  const std::string inside = dir / "p.tar!/p.exe";
  for (size_t at = 0; (at = member.find(path, at)) != std::string::npos; at += inside.size()) {
    member.replace(at, path.size(), inside);
  }
  EXPECT_EQ(test::CaptureText(inTar), member);
}


// An archive inside a program, after its sections or as a resource, is read when its own header
// checks out, and the same bytes give the same rows from a path, standard input and a member.
// Bytes that only resemble an archive's start give nothing more than the program's own rows.
TEST_F(ArchivesCliTest, AnArchiveInsideAProgramIsFoundTheSameWayWhereverTheProgramComesFrom) {
  const std::vector<uint8_t> cab = ReadWholeFile(Build("w.cab", "gcab -c '" + dir / "w.cab" + "' bin/w32.exe res/arrow.cur"));
  Build("w.7z", "7z a -bd -mx=1 '" + dir / "w.7z" + "' bin/w32.exe res/arrow.cur");
  const test::Bytes icon = test::ImageData(32, 8, 1);
  const auto program = [&](std::vector<uint8_t> data) {
    return test::BuildPe({{3, 1u, 0, icon}, {14, 1u, 0, test::GroupData(1, {1})}, {10, 7u, 0, std::move(data)}});
  };
  std::vector<uint8_t> decoyCab = cab;
  decoyCab[11] = 0x7F;  // a size past the resource's end
  const std::vector<uint8_t> sevenZip = ReadWholeFile(dir / "w.7z");
  std::vector<uint8_t> decoy7z = program(decoyCab);
  decoy7z.insert(decoy7z.end(), sevenZip.begin(), sevenZip.end());
  decoy7z[decoy7z.size() - sevenZip.size() + 13] ^= 1;  // the start header fails its CRC-32
  std::vector<uint8_t> sfx7z = program({'x'});
  sfx7z.insert(sfx7z.end(), 300, 0);  // settings before the archive
  sfx7z.insert(sfx7z.end(), sevenZip.begin(), sevenZip.end());
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool archive;
  } cases[] = {{"setup.exe", program(cab), true}, {"sfx7z.exe", sfx7z, true}, {"decoy.exe", decoy7z, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.bytes);
    const std::string stem = fs::path(c.name).stem().string();
    const Result plain = Invoke({"list", path});
    const Result ours = Invoke({"list", "--archives", path});
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    ASSERT_EQ(ours.out.substr(0, plain.out.size()), plain.out);
    const MemberRows members = ByMember(ours.out.substr(plain.out.size()), path + "!/");
    std::set<std::string> names(members.order.begin(), members.order.end());
    EXPECT_EQ(names, c.archive ? (std::set<std::string>{"bin/w32.exe", "res/arrow.cur"}) : std::set<std::string>{});
    const Result fromStdin = Invoke({"list", "--archives", "-"}, [&] { return c.bytes; });
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, AsStandardInput(ours.out, path, stem));
    ASSERT_EQ(Shell(dir.Path(), "tar cf p.tar " + std::string(c.name)), 0);
    const Result inTar = Invoke({"list", "--archives", dir / "p.tar"});
    EXPECT_EQ(inTar.status, 0);
    EXPECT_EQ(inTar.out, AsMember(ours.out, path, dir / "p.tar!/" + c.name));
  }
}

// A KWAJ header cut short at each length is a file with nothing in it, read without a fault
// (libmspack frees the header's name on the failed open without having set it).
TEST_F(ArchivesCliTest, CutKwajHeadersAreOnlyFiles) {
  const std::vector<uint8_t> header = {'K', 'W', 'A', 'J', 0x88, 0xF0, 0x27, 0xD1, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00};
  for (size_t size = 8; size <= header.size(); ++size) {
    SCOPED_TRACE(size);
    const std::string path = dir.Write("cut.ex_", std::vector<uint8_t>(header.begin(), header.begin() + static_cast<ptrdiff_t>(size)));
    const Result r = Invoke({"list", "--archives", path});
    EXPECT_LE(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// MS-compressed files hold one member: the name KWAJ stores, else the file's own name with its
// '_' replaced by the last letter SZDD stores, or dropped where none is stored (as mscompress
// writes them). msexpand is the oracle for SZDD; the KWAJ files are written here (stored data).
TEST_F(ArchivesCliTest, MsCompressedFilesHoldTheirOriginal) {
  const std::string exe = tree + "/bin/w32.exe";
  ASSERT_EQ(Shell(dir.Path(), "cp '" + exe + "' W32.EXE && mscompress W32.EXE && cp W32.EXE_ W32.EX_ && "
                              "msexpand < W32.EXE_ > expanded.exe && cmp expanded.exe W32.EXE"),
            0);
  std::vector<uint8_t> szdd = ReadWholeFile(dir / "W32.EX_");
  ASSERT_EQ(std::string(szdd.begin(), szdd.begin() + 4), "SZDD");
  szdd[9] = 'E';  // the stored last letter
  dir.Write("W32.EX_", szdd);
  const std::vector<uint8_t> program = ReadWholeFile(exe);
  const auto kwaj = [&](bool named) {
    std::vector<uint8_t> out = {'K', 'W', 'A', 'J', 0x88, 0xF0, 0x27, 0xD1, 0, 0};  // stored data
    const uint16_t flags = named ? 0x19 : 0x01;                                   // length, name, extension
    const uint16_t offset = named ? 14 + 4 + 4 + 4 : 14 + 4;
    out.insert(out.end(), {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(flags), 0});
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(program.size() >> (8 * i)));
    if (named) out.insert(out.end(), {'W', '3', '2', 0, 'E', 'X', 'E', 0});
    out.insert(out.end(), program.begin(), program.end());
    return out;
  };
  dir.Write("NAMED.EX_", kwaj(true));
  dir.Write("PLAIN.EX_", kwaj(false));
  ASSERT_EQ(Shell(dir.Path(), "tar cf disk.tar W32.EX_"), 0);
  const std::string plain = Invoke({"list", dir / "W32.EXE"}).out;
  const struct {
    std::string file;
    std::string member;
  } cases[] = {{"W32.EXE_", "W32.EXE_!/W32.EXE"}, {"W32.EX_", "W32.EX_!/W32.EXE"}, {"NAMED.EX_", "NAMED.EX_!/W32.EXE"},
               {"PLAIN.EX_", "PLAIN.EX_!/PLAIN.EX"}, {"disk.tar", "disk.tar!/W32.EX_!/W32.EXE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Result r = Invoke({"list", "--archives", dir / c.file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string expected = AsMember(plain, dir / "W32.EXE", dir / c.member);
    if (c.member.ends_with("PLAIN.EX")) {
      for (size_t at = 0; (at = expected.find("W32(", at)) != std::string::npos;) expected.replace(at, 4, "PLAIN(");
    }
    EXPECT_EQ(r.out, expected);
  }
  // Without the option, an MS-compressed file is only a file.
  EXPECT_EQ(Invoke({"list", dir / "W32.EX_"}).out, "");
  // Cut, it ends its member short of the length it states (libmspack says nothing of it).
  szdd.resize(szdd.size() / 2);
  const std::string cut = dir.Write("CUT.EX_", szdd);
  const Result r = Invoke({"list", "--archives", cut});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr(cut + "!/CUT.EXE: the container cannot be read further: the data ends after "));
}

// A compiled help file's files are members, named by their paths in it, each giving the rows
// of the file 7-Zip unpacks.
TEST_F(ArchivesCliTest, AHelpFileGivesItsFiles) {
  const std::string chm = std::string(PICTROVE_TESTDATA_DIR) + "/chm/help.chm";
  const Result r = Invoke({"list", "--archives", chm});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(Shell(dir.Path(), "7z x -bd -ounpacked '" + chm + "'"), 0);
  const std::string icon = dir / "unpacked/img/app.ico";
  const std::string dll = dir / "unpacked/tool.dll";
  const std::string expected = AsMember(Invoke({"list", icon}).out, icon, chm + "!/img/app.ico") +
                               AsMember(Invoke({"list", dll}).out, dll, chm + "!/tool.dll");
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(r.out, expected);
}

// A zip whose central directory is damaged is read through its local headers; a member whose
// data fails its CRC, stored or compressed, is read as it is. Each gives the rows its bytes
// give, with a warning naming it.
TEST_F(ArchivesCliTest, DamagedZipsAreReadAsFarAsTheirBytesGo) {
  const auto patched = [&](const std::string& name, const std::string& options, auto patch) {
    EXPECT_EQ(Shell(tree, "zip -q " + options + " '" + dir / name + "' bin/w32.exe res/arrow.cur"), 0);
    std::vector<uint8_t> zip = ReadWholeFile(dir / name);
    const std::string central = "PK\x01\x02";
    patch(zip, static_cast<size_t>(std::search(zip.begin(), zip.end(), central.begin(), central.end()) - zip.begin()));
    return dir.Write(name, zip);
  };
  const auto crc = [](std::vector<uint8_t>& zip, size_t central) {  // the first member's, in both headers
    zip.at(14) ^= 0xFF;
    zip.at(central + 16) ^= 0xFF;
  };
  const auto data = [](std::vector<uint8_t>& zip, size_t) { zip.at(1000) ^= 0xFF; };  // stored: its bytes
  const auto directory = [](std::vector<uint8_t>& zip, size_t central) {
    for (size_t i = central; i < central + 40; ++i) zip.at(i) ^= 0x5A;
  };
  const struct {
    std::string zip;
    std::string warning;  // after "MEMBER: "
    bool sameRows;        // rows as the intact zip's
  } cases[] = {
      {patched("crc.zip", "-9", crc), "bin/w32.exe: ZIP bad CRC: ", true},
      {patched("stored.zip", "-0", data), "bin/w32.exe: bad CRC-32: ", false},
      {patched("directory.zip", "-9", directory),
       ": the central directory cannot be read (Damaged Zip archive); the members are read through their local headers",
       true},
  };
  ASSERT_EQ(Shell(tree, "zip -q '" + dir / "intact.zip" + "' bin/w32.exe res/arrow.cur"), 0);
  const MemberRows intact = ByMember(Invoke({"list", "--archives", dir / "intact.zip"}).out, dir / "intact.zip!/");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zip);
    const Result r = Invoke({"list", "--archives", c.zip});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, ::testing::StartsWith("pictrove-cli: warning: " + c.zip + (c.warning[0] == ':' ? "" : "!/") +
                                             c.warning));
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    const MemberRows got = ByMember(r.out, c.zip + "!/");
    if (c.sameRows) {
      EXPECT_EQ(got.rows, intact.rows);
    }
    EXPECT_EQ(got.rows.size(), 2u);  // the damaged member is read too
  }
}

// libarchive ends some reasons with a line end: the warning stays one line.
TEST_F(ArchivesCliTest, AReasonEndingInALineEndStaysOnOneLine) {
  ASSERT_EQ(Shell(tree, "zip -q -9 '" + dir / "size.zip" + "' res/arrow.cur"), 0);
  std::vector<uint8_t> zip = ReadWholeFile(dir / "size.zip");
  const auto sizeUp = [&](size_t at) { ++zip.at(at); };  // the uncompressed size, one byte more
  sizeUp(22);
  const std::string central = "PK\x01\x02";
  sizeUp(static_cast<size_t>(std::search(zip.begin(), zip.end(), central.begin(), central.end()) - zip.begin()) + 24);
  const Result r = Invoke({"list", "--archives", dir.Write("size.zip", zip)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pictrove-cli: warning: " + dir / "size.zip!/res/arrow.cur: ZIP uncompressed data is wrong size "
                       "(read 326, expected 327); read as it is\n");
}

// Names are data: shown as stored, and nothing is written from them but through the safe
// naming of the saves.
TEST_F(ArchivesCliTest, OddMemberNames) {
  const std::string icon = test::Fixture("green16_8bit.ico");
  const std::string script =
      "import tarfile,sys\n"
      "t=tarfile.open(sys.argv[1],'w',format=tarfile.PAX_FORMAT)\n"
      "for n in ['../../up.ico','a\\nb.ico','d/'+'n'*4000+'.ico']:\n"
      "  t.add(sys.argv[2],arcname=n)\n"
      "t.close()\n";
  WriteWholeFile(dir / "make.py", ByteView(TextBytes(script)));
  ASSERT_EQ(Shell(dir.Path(), "python3 make.py odd.tar '" + icon + "'"), 0);
  const Result r = Invoke({"list", "--archives", dir / "odd.tar"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("up(0)\t16 x 16\t256\tIcon\t" + dir / "odd.tar!/../../up.ico\n"));
  EXPECT_THAT(r.out, HasSubstr("a\nb(0)\t16 x 16\t256\tIcon\t" + dir / "odd.tar!/a\nb.ico\n"));
  EXPECT_THAT(r.out, HasSubstr(std::string(4000, 'n') + "(0)\t16 x 16\t256\tIcon\t" + dir / "odd.tar!/d/"));
  fs::create_directories(dir / "deep/er");
  const Result saved = Invoke({"save", "--archives", "--format=ico", "--select=0,1", "--output=" + dir / "deep/er/out",
                               dir / "odd.tar"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(FilesIn(dir / "deep/er/out").size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "deep/er/out/up(0).ICO"));
  EXPECT_TRUE(fs::exists(dir / "deep/er/out/a\nb(0).ICO"));  // as a walked file of that name gives
  EXPECT_FALSE(fs::exists(dir / "up(0).ICO"));
  // A name longer than a file name may be is refused by the system, with the error of a save.
  const Result tooLong = Invoke({"save", "--archives", "--format=ico", "--select=2", "--output=" + dir / "long", dir / "odd.tar"});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_THAT(tooLong.err, HasSubstr("File name too long"));
}

}  // namespace
}  // namespace pictrove
