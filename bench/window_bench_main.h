// The main of a benchmark program that runs the desktop program's window offscreen.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "app/fonts.h"

namespace pictrove::bench {

// Runs the benchmarks named on the command line with the window's defaults, whatever the user
// has stored; `beforeQuit` frees what must go before the application object does.
template <typename BeforeQuit>
int RunWindowBenchmarks(int argc, char** argv, BeforeQuit beforeQuit) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallFontSubstitutions();
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  beforeQuit();
  return 0;
}

inline int RunWindowBenchmarks(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, [] {});
}

}  // namespace pictrove::bench
