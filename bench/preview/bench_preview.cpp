// The preview's redraw, painting only what shows, against rescaling the whole texture on
// every redraw; and the rebuild of 256 palette swatches. Prints the ratios at the end.
//   bench_preview [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <cstdio>
#include <map>
#include <string>

#include "views/nearest_scale.h"
#include "views/palette_panel.h"
#include "views/qt_theme.h"
#include "views/zoomable_preview.h"

namespace {

using namespace quibor;

constexpr int CANVAS_W = 1600;
constexpr int CANVAS_H = 900;
constexpr std::uint32_t TEXTURE = 1024;

RgbaImage texture() {
  RgbaImage img;
  img.width = TEXTURE;
  img.height = TEXTURE;
  img.pixels.resize(4ull * TEXTURE * TEXTURE);
  // A row takes 4 * 1024 = 4096 bytes, so i / 4096 is the row number; 4096 * 31 is a multiple of
  // 256, so row y starts with the value y mod 256. Alpha varies as the colours do.
  for (std::size_t i = 0; i < img.pixels.size(); ++i)
    img.pixels[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
  return img;
}

// A preview of the texture on a 1600 x 900 canvas after `steps` wheel steps in.
void zoom_in(ZoomablePreview& preview, int steps) {
  for (int i = 0; i < steps; ++i) {
    // Qt counts wheel angles in eighths of a degree, so 120 is 15 degrees, one notch of a common
    // wheel.
    QWheelEvent e(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent returns only after the event is handled, so the event can live on the stack and
    // the zoom is in place before the next step.
    QCoreApplication::sendEvent(&preview, &e);
  }
}

void redraw_visible(benchmark::State& state, int steps) {
  ZoomablePreview preview;
  preview.resize(CANVAS_W, CANVAS_H);
  preview.set_image(texture());
  zoom_in(preview, steps);
  QImage target(CANVAS_W, CANVAS_H, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    preview.paint_canvas(target);
    benchmark::DoNotOptimize(target.constBits());
  }
}

void BM_RedrawZoom1(benchmark::State& state) {
  redraw_visible(state, 0);
}
void BM_RedrawZoom8(benchmark::State& state) {
  // main divides the time of BM_WholeRescaleZoom8 by this one, so the 15 steps must end at the
  // scale set there, MAX_SCALE.
  redraw_visible(state, 15);
}

// The plain rule: rescale the whole texture to 8192 x 8192 (with the same index tables as the
// preview, so only the amount of work differs), then draw it at its placement.
void BM_WholeRescaleZoom8(benchmark::State& state) {
  const RgbaImage img = texture();
  // This QImage wraps the pixels of img without copying them, so img must outlive it.
  const QImage rgba(img.pixels.data(), static_cast<int>(TEXTURE), static_cast<int>(TEXTURE),
                    QImage::Format_RGBA8888);
  const QImage src = rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const PixelView view{reinterpret_cast<const std::uint32_t*>(src.constBits()), TEXTURE, TEXTURE};
  PreviewState zoom;
  zoom.scale = MAX_SCALE;
  const Placement p = zoom.placement(CANVAS_W, CANVAS_H, TEXTURE, TEXTURE);
  QImage target(CANVAS_W, CANVAS_H, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Allocated anew in each iteration, so the cost of 8192 * 8192 * 4 bytes = 256 MiB counts
    // towards the measured time.
    QImage scaled(static_cast<int>(p.width), static_cast<int>(p.height), QImage::Format_ARGB32_Premultiplied);
    // The stride is passed in pixels, hence bytesPerLine() / 4.
    scale_part(view, p.width, p.height, {0, 0, p.width, p.height},
               reinterpret_cast<std::uint32_t*>(scaled.bits()),
               static_cast<std::size_t>(scaled.bytesPerLine()) / 4);
    QPainter painter(&target);
    painter.fillRect(target.rect(), theme_qcolor(THEME.canvas_bg));
    painter.drawImage(QPoint(static_cast<int>(p.x), static_cast<int>(p.y)), scaled);
    benchmark::DoNotOptimize(target.constBits());
  }
}

// show_palette with 256 colours on a 200-pixel panel, then painting the whole grid.
void BM_Rebuild256Swatches(benchmark::State& state) {
  PalettePanel panel;
  panel.resize(220, 400);
  panel.show();
  std::vector<Swatch> swatches;
  for (int i = 0; i < 256; ++i) {
    swatches.push_back({{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 128}, ""});
  }
  std::uint64_t generation = 0;
  for (auto _ : state) {
    // The generation rises before each call, so no two iterations pass the same key and the panel
    // cannot take the palette for one it already shows.
    panel.show_palette({++generation, 0}, swatches);
    QImage grid(panel.inner()->size(), QImage::Format_ARGB32_Premultiplied);
    panel.inner()->render(&grid);
    benchmark::DoNotOptimize(grid.constBits());
  }
}

// main finds the results by these function names; an added Arg(4) would turn the name into
// "BM_RedrawZoom1/4" and the lookup would miss it.
BENCHMARK(BM_RedrawZoom1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawZoom8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRescaleZoom8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild256Swatches)->Unit(benchmark::kMillisecond);

struct Times {
  double real_ms = 0;
  double cpu_ms = 0;
};

// Keeps each benchmark's time per iteration for the ratios.
class Recorder : public benchmark::ConsoleReporter {
 public:
  // Keyed by full benchmark name. Repetitions asked for on the command line share a name, so the
  // last one stays; aggregates get a suffix such as "_mean" and an entry of their own.
  std::map<std::string, Times> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // The multiplier is the number of units in a second: for nanoseconds 1000 / 1e9 = 1e-6, so
      // 2,500,000 ns becomes 2.5 ms.
      const double to_ms = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      times[run.benchmark_name()] = {run.GetAdjustedRealTime() * to_ms, run.GetAdjustedCPUTime() * to_ms};
    }
  }
};

void print_ratio(const char* what, const Times& a, const Times& b, const char* target) {
  if (b.real_ms <= 0 || b.cpu_ms <= 0) return;
  std::printf("%s: %.2fx real time, %.2fx CPU time (%s)\n", what, a.real_ms / b.real_ms, a.cpu_ms / b.cpu_ms,
              target);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. A value set
  // by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  // A benchmark left out by a filter gives zero times, which the checks below take as not run.
  auto at = [&](const char* name) {
    const auto it = recorder.times.find(name);
    return it == recorder.times.end() ? Times{} : it->second;
  };
  const Times z1 = at("BM_RedrawZoom1");
  const Times z8 = at("BM_RedrawZoom8");
  const Times whole = at("BM_WholeRescaleZoom8");
  if (z8.real_ms > 0) print_ratio("whole rescale / zoom 8 redraw", whole, z8, "target >= 20");
  // Here z8 is the dividend, which print_ratio does not check; without this test a skipped zoom 8
  // run would print as 0.00x.
  if (z8.real_ms > 0) print_ratio("zoom 8 redraw / zoom 1 redraw", z8, z1, "target <= 1.5");
  const Times swatches = at("BM_Rebuild256Swatches");
  if (swatches.real_ms > 0) {
    std::printf("rebuilding and painting 256 swatches: %.3f ms real, %.3f ms CPU\n", swatches.real_ms,
                swatches.cpu_ms);
  }
  benchmark::Shutdown();
  return 0;
}
