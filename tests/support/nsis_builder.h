// NSIS installers built by makensis for the tests: a program and a second name for its data, a
// library in a folder, an icon among the plug-ins, and an uninstaller.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/member_rows.h"
#include "support/temp_dir.h"

namespace pictrove::test {

struct NsisVariant {
  const char* compressor;  // makensis's SetCompressor argument ("/SOLID lzma"), or "off" for none
  bool unicode;
};

// The payload's files in `folder`/payload, named as the installer's members are.
inline void WriteNsisPayload(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder + "/payload");
  fs::copy_file("/usr/lib/python3/dist-packages/distlib/w32.exe", folder + "/payload/app.exe");
  fs::copy_file(Fixture("cursors_and_icons.dll"), folder + "/payload/tool.dll");
  fs::copy_file(Fixture("green16_8bit.ico"), folder + "/payload/splash.ico");
}

// Builds the installer of the variant in `folder` (which holds the payload); its path.
inline std::string BuildNsisInstaller(const std::string& folder, const NsisVariant& variant) {
  std::string name = std::string(variant.compressor) + (variant.unicode ? "_unicode" : "_ansi") + ".exe";
  for (char& c : name) {
    if (c == ' ' || c == '/') c = '_';
  }
  const std::string compression =
      std::string(variant.compressor) == "off" ? "SetCompress off" : std::string("SetCompressor ") + variant.compressor;
  std::ofstream(folder + "/setup.nsi") << "Unicode " << (variant.unicode ? "true" : "false") << "\n"
                                       << compression << "\n"
                                       << "Name \"Test\"\nOutFile \"" << name << "\"\n"
                                       << "InstallDir \"$PROGRAMFILES\\Test\"\nRequestExecutionLevel user\n"
                                       << "Section\n"
                                       << "  SetOutPath \"$INSTDIR\"\n"
                                       << "  File \"payload/app.exe\"\n"
                                       << "  File /oname=copy.exe \"payload/app.exe\"\n"
                                       << "  SetOutPath \"$INSTDIR\\lib\"\n"
                                       << "  File \"payload/tool.dll\"\n"
                                       << "  SetOutPath \"$PLUGINSDIR\"\n"
                                       << "  File \"payload/splash.ico\"\n"
                                       << "  WriteUninstaller \"$INSTDIR\\uninst.exe\"\n"
                                       << "SectionEnd\n"
                                       << "Section Uninstall\n  Delete \"$INSTDIR\\app.exe\"\nSectionEnd\n";
  EXPECT_EQ(Shell(folder, "makensis -V1 setup.nsi"), 0) << name;
  return folder + "/" + name;
}

}  // namespace pictrove::test
