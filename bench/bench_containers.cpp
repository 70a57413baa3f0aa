// Reading containers, whole processes paired in one run:
// - `pictrove-cli list --archives` over a .zip, a .7z (no filters), a .tar.xz and a .cab of
//   at least 64 MiB of real programs (the distlib launchers and windres-built DLLs of
//   bench/make_pe_folder.sh, repeated), against `bsdtar -xOf ARCHIVE > /dev/null`, the
//   decompression alone by the same library;
// - `list` over the unpacked tree itself: what finding the icons costs without any container;
// - `list --archives` over a .tar and an ISO 9660 image of the same, against `list` of the tree:
//   their members are read where they lie;
// - `list --archives` over a set of four stored cabinets of the same, read through libmspack,
//   against `cabextract -p` of the set;
// - `list --archives` over 10,000 small files that are no containers, against `list`;
// - 150 small stored zips with one and two reading threads: peak memory and threads;
// - `list --archives` over a solid LZMA NSIS installer of the tree, against `7z x -so`, and over
//   the solid Inno Setup fixture, against `innoextract -t`;
// - the peak memory of `list --archives` over a 2 GiB ISO image holding a 1.5 GiB member.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench_data.h"
#include "child_run.h"
#include "platform/streams.h"
#include "support/cab_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pictrove;

const fs::path& WorkFolder() {
  static const fs::path folder = fs::temp_directory_path() / "pictrove-bench-containers";
  return folder;
}

// The programs, copied into numbered folders until they hold at least 64 MiB.
const std::string& ProgramTree() {
  static const std::string tree = [] {
    const fs::path path = WorkFolder() / "tree";
    if (fs::exists(WorkFolder() / "tree.done")) return path.string();
    fs::remove_all(WorkFolder());
    fs::create_directories(path);
    const fs::path programs = WorkFolder() / "programs";
    const std::string make = std::string(PICTROVE_SOURCE_DIR) + "/bench/make_pe_folder.sh '" + programs.string() +
                             "' " + PICTROVE_TESTDATA_DIR + "/icons 3";
    if (std::system(make.c_str()) != 0) return std::string();
    uintmax_t total = 0;
    for (int copy = 0; total < (uintmax_t{64} << 20); ++copy) {
      const fs::path into = path / ("copy" + std::to_string(copy));
      fs::copy(programs, into, fs::copy_options::recursive);
      for (const auto& entry : fs::recursive_directory_iterator(into)) {
        if (entry.is_regular_file()) total += entry.file_size();
      }
    }
    WriteWholeFile((WorkFolder() / "tree.done").string(), ByteView());
    return path.string();
  }();
  return tree;
}

// The archive of the tree made by `command` (run in the tree; ARCHIVE stands for its path).
std::string Archive(const std::string& name, const std::string& command) {
  const std::string tree = ProgramTree();
  const std::string archive = (WorkFolder() / name).string();
  if (fs::exists(archive)) return archive;
  std::string line = command;
  for (size_t at = 0; (at = line.find("ARCHIVE", at)) != std::string::npos;) line.replace(at, 7, "'" + archive + "'");
  if (std::system(("cd '" + tree + "' && " + line + " > /dev/null").c_str()) != 0) return std::string();
  return archive;
}

const std::string& Zip() {
  static const std::string archive = Archive("programs.zip", "zip -qr ARCHIVE .");
  return archive;
}
const std::string& SevenZip() {
  static const std::string archive = Archive("programs.7z", "7z a -mf=off ARCHIVE .");
  return archive;
}
const std::string& TarXz() {
  static const std::string archive = Archive("programs.tar.xz", "tar cJf ARCHIVE .");
  return archive;
}
const std::string& Tar() {
  static const std::string archive = Archive("programs.tar", "tar cf ARCHIVE .");
  return archive;
}
const std::string& Iso() {
  static const std::string archive = Archive("programs.iso", "xorriso -as mkisofs -quiet -J -R -o ARCHIVE .");
  return archive;
}
const std::string& Cabinet() {
  static const std::string archive = Archive("programs.cab", "gcab -cz ARCHIVE $(find . -type f)");
  return archive;
}

// The programs one after another in one MS-compressed file, as mscompress writes it.
const std::string& MsCompressed() {
  static const std::string archive = Archive("PROGRAMS.BIN_", "find . -type f | sort | xargs cat > ../PROGRAMS.BIN && "
                                                              "cd .. && mscompress PROGRAMS.BIN && rm PROGRAMS.BIN");
  return archive;
}

void RunShell(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
}

void Bsdtar(benchmark::State& state, const std::string& archive) {
  RunShell(state, "bsdtar -xOf '" + archive + "' > /dev/null");
}

void ListArchives(benchmark::State& state, const std::string& archive) {
  RunShell(state, std::string(PICTROVE_CLI) + " list --archives '" + archive + "' > /dev/null");
}

// The floor under every ListArchives figure: the same programs read as files.
void ListTree(benchmark::State& state) {
  RunShell(state, std::string(PICTROVE_CLI) + " list '" + ProgramTree() + "' > /dev/null");
}
BENCHMARK(ListTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BsdtarZip(benchmark::State& state) { Bsdtar(state, Zip()); }
void ListArchivesZip(benchmark::State& state) { ListArchives(state, Zip()); }
void Bsdtar7z(benchmark::State& state) { Bsdtar(state, SevenZip()); }
void ListArchives7z(benchmark::State& state) { ListArchives(state, SevenZip()); }
void BsdtarTarXz(benchmark::State& state) { Bsdtar(state, TarXz()); }
void ListArchivesTarXz(benchmark::State& state) { ListArchives(state, TarXz()); }
void BsdtarCab(benchmark::State& state) { Bsdtar(state, Cabinet()); }
void ListArchivesCab(benchmark::State& state) { ListArchives(state, Cabinet()); }
// Stored formats: the members are read where they lie, so the floor is ListTree's.
void ListArchivesTar(benchmark::State& state) { ListArchives(state, Tar()); }
void ListArchivesIso(benchmark::State& state) { ListArchives(state, Iso()); }
BENCHMARK(ListArchivesTar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesIso)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BsdtarZip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesZip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Bsdtar7z)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchives7z)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BsdtarTarXz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesTarXz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BsdtarCab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesCab)->Unit(benchmark::kMillisecond)->UseRealTime();
// msexpand decompresses only; the list searches what comes out too.
void MsexpandSzdd(benchmark::State& state) { RunShell(state, "msexpand < '" + MsCompressed() + "' > /dev/null"); }
void ListArchivesSzdd(benchmark::State& state) { ListArchives(state, MsCompressed()); }
BENCHMARK(MsexpandSzdd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesSzdd)->Unit(benchmark::kMillisecond)->UseRealTime();

// An NSIS installer of the tree, one LZMA stream for all (solid), as makensis writes it. makensis
// keeps the data of equal files once and LZMA makes little of the tree's copies, so each file
// of the tree it is made of ends with half its size of random bytes: the installer's stream
// costs what one of so many different programs does to decode.
const std::string& NsisInstaller() {
  static const std::string archive = [] {
    ProgramTree();
    const fs::path script = WorkFolder() / "setup.nsi";
    const std::string text = "Unicode true\nSetCompressor /SOLID lzma\nOutFile \"${OUT}\"\nRequestExecutionLevel user\n"
                             "Section\nSetOutPath \"$INSTDIR\"\nFile /r \"distinct/*\"\nSectionEnd\n";
    WriteWholeFile(script.string(), ByteView(std::vector<uint8_t>(text.begin(), text.end())));
    return Archive("programs_setup.exe", "rm -rf ../distinct && cp -r . ../distinct && cd ../distinct && "
                                         "find . -type f -exec sh -c 'head -c $(($(stat -c %s \"$1\") / 2)) /dev/urandom >> \"$1\"' _ {} \\; && "
                                         "makensis -V1 -DOUT=ARCHIVE '" + script.string() + "'");
  }();
  return archive;
}

// 7-Zip reads NSIS installers: its decompression alone, against the list.
void SevenZipNsis(benchmark::State& state) { RunShell(state, "7z x -so '" + NsisInstaller() + "' > /dev/null"); }
void ListArchivesNsis(benchmark::State& state) { ListArchives(state, NsisInstaller()); }
BENCHMARK(SevenZipNsis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesNsis)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Inno Setup fixture made with LZMA2, solid (tests/data/inno): innoextract decompresses and
// checks every file without writing; the list reads and searches them. Only 1.5 MB: a larger
// installer needs the Inno Setup compiler under Wine.
const std::string kInnoSolid = std::string(PICTROVE_TESTDATA_DIR) + "/inno/inno-lzma2-solid.exe";
void InnoextractTest(benchmark::State& state) { RunShell(state, "innoextract -q -t '" + kInnoSolid + "'"); }
void ListArchivesInno(benchmark::State& state) { ListArchives(state, kInnoSolid); }
BENCHMARK(InnoextractTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesInno)->Unit(benchmark::kMillisecond)->UseRealTime();

// The programs in a set of four stored cabinets (tests/support/cab_builder.h), files going on
// from one volume into the next: read through libmspack. Its folder; the first volume's path.
const std::string& CabinetSet() {
  static const std::string first = [] {
    const fs::path folder = WorkFolder() / "set";
    const fs::path path = folder / "programs1.cab";
    if (fs::exists(path)) return path.string();
    std::vector<test::CabFile> files;
    size_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(ProgramTree())) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), ProgramTree()).string();
      std::replace(name.begin(), name.end(), '/', '\\');
      files.push_back({name, ReadWholeFile(entry.path().string())});
      total += files.back().data.size();
    }
    const std::vector<std::string> names = {"programs1.cab", "programs2.cab", "programs3.cab", "programs4.cab"};
    const auto volumes = test::BuildCabinetSet(files, names, total / names.size() + 1);
    fs::create_directories(folder);
    for (size_t i = 0; i < names.size(); ++i) WriteWholeFile((folder / names[i]).string(), ByteView(volumes[i]));
    return path.string();
  }();
  return first;
}

// cabextract decompresses the whole set from its first volume only; the list reads every volume
// (each file once) and searches what comes out too.
void CabextractSet(benchmark::State& state) { RunShell(state, "cabextract -q -p '" + CabinetSet() + "' > /dev/null"); }
void ListArchivesCabinetSet(benchmark::State& state) {
  ListArchives(state, fs::path(CabinetSet()).parent_path().string());
}
BENCHMARK(CabextractSet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesCabinetSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 files of 1 to 4 KiB of random bytes, every fifth with an icon image inside.
const std::string& SmallFiles() {
  static const std::string folder = [] {
    const fs::path path = WorkFolder() / "small";
    if (fs::exists(WorkFolder() / "small.done")) return path.string();
    std::mt19937 random(11);
    const std::vector<uint8_t> image = bench::SmallIconImage();
    for (int i = 0; i < 10000; ++i) {
      const fs::path sub = path / ("d" + std::to_string(i / 500));
      fs::create_directories(sub);
      std::vector<uint8_t> bytes(1024 + random() % 3072);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      if (i % 5 == 0) bytes.insert(bytes.begin() + 256, image.begin(), image.end());
      WriteWholeFile((sub / ("f" + std::to_string(i) + ".bin")).string(), ByteView(bytes));
    }
    WriteWholeFile((WorkFolder() / "small.done").string(), ByteView());
    return path.string();
  }();
  return folder;
}

void ListSmallFiles(benchmark::State& state) {
  RunShell(state, std::string(PICTROVE_CLI) + " list '" + SmallFiles() + "' > /dev/null");
}
void ListArchivesSmallFiles(benchmark::State& state) {
  RunShell(state, std::string(PICTROVE_CLI) + " list --archives '" + SmallFiles() + "' > /dev/null");
}
BENCHMARK(ListSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListArchivesSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// 150 small zips, each storing the two distlib launchers (or, without them, the first programs
// of the tree): many containers read ahead at once.
const std::string& SmallZips() {
  static const std::string folder = [] {
    const std::string tree = ProgramTree();
    const fs::path path = WorkFolder() / "zips";
    if (fs::exists(WorkFolder() / "zips.done")) return path.string();
    fs::create_directories(path);
    const std::string make = "cd '" + (WorkFolder() / "programs").string() +
                             "' && for i in $(seq 1 150); do zip -q0 '" + path.string() +
                             "'/z$i.zip $(ls | head -2) || exit 1; done";
    if (std::system(make.c_str()) != 0) return std::string();
    WriteWholeFile((WorkFolder() / "zips.done").string(), ByteView());
    return path.string();
  }();
  return folder;
}

// Whole runs over the 150 zips with 1 and 2 reading threads: wall time, peak memory and the
// most threads alive at once (the read-ahead's workers and the program's own, no thread per
// container).
void ListArchivesSmallZips(benchmark::State& state) {
  const std::string jobs = "--jobs=" + std::to_string(state.range(0));
  bench::ChildRun run;
  for (auto _ : state) run = bench::RunChild({PICTROVE_CLI, "list", "--archives", jobs, SmallZips()}, true);
  if (!run.ok) state.SkipWithError("list --archives failed on the zips");
  state.counters["peak_MiB"] = static_cast<double>(run.peakKiB) / 1024.0;
  state.counters["threads"] = static_cast<double>(run.peakThreads);
  state.counters["wall_s"] = run.wallSeconds;
}
BENCHMARK(ListArchivesSmallZips)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(15);

// A 2 GiB ISO image: a 1.5 GiB member of zeros with an icon image near its end (streamed to the
// header search, never held whole), the programs once, and 0.5 GiB of zeros after them.
const std::string& LargeIso() {
  static const std::string iso = [] {
    ProgramTree();  // makes the programs
    const fs::path image = WorkFolder() / "large.iso";
    if (fs::exists(WorkFolder() / "large.iso.done")) return image.string();
    const fs::path content = WorkFolder() / "iso";
    fs::remove_all(content);
    fs::create_directories(content);
    const std::vector<uint8_t> icon = bench::SmallIconImage();
    // Sparse files of `size` bytes of zeros, the icon image near the end when asked.
    const auto zeros = [&](const std::string& name, off_t size, bool withIcon) {
      FILE* f = std::fopen((content / name).string().c_str(), "wb");
      if (f == nullptr) return false;
      if (withIcon) {
        fseeko(f, size - 65536, SEEK_SET);
        std::fwrite(icon.data(), 1, icon.size(), f);
      }
      const bool sized = ::ftruncate(fileno(f), size) == 0;
      std::fclose(f);
      return sized;
    };
    if (!zeros("big.bin", off_t{3} << 29, true)) return std::string();
    fs::copy(WorkFolder() / "programs", content / "programs", fs::copy_options::recursive);
    if (!zeros("zz-filler.bin", off_t{1} << 29, false)) return std::string();
    const std::string make = "xorriso -as mkisofs -quiet -J -R -o '" + image.string() + "' '" + content.string() + "'";
    if (std::system(make.c_str()) != 0) return std::string();
    fs::remove_all(content);
    WriteWholeFile((WorkFolder() / "large.iso.done").string(), ByteView());
    return image.string();
  }();
  return iso;
}

void ListArchivesLargeIsoPeakMemory(benchmark::State& state) {
  const std::string& iso = LargeIso();
  bench::ChildRun run;
  for (auto _ : state) run = bench::RunChild({PICTROVE_CLI, "list", "--archives", iso});
  if (!run.ok) state.SkipWithError("list --archives failed on the ISO image");
  state.counters["peak_MiB"] = static_cast<double>(run.peakKiB) / 1024.0;
  state.counters["wall_s"] = run.wallSeconds;
}
BENCHMARK(ListArchivesLargeIsoPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
