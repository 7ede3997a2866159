// The row paths behind PNG decoding, each form this processor runs side by side: Paeth on 3- and
// 4-byte pixels (and on 1-byte pixels against the plain form), Up, and RGB (and BGR) to RGBA8,
// on rows of a 2560-pixel-wide picture, 64 rows at a time (in cache, as the decoder meets them);
// then every filter at every pixel size through unfilter_row_to, against the plain form and the
// other revision (when bench/run built one). Rounds are interleaved and the best of each kept.
// Prints MB/s of output and the ratio to the last form listed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/baseline.h"
#include "codec/cpu/cpu.h"
#include "codec/pixel_rows.h"
#include "codec/png/unfilter.h"

namespace {

using Clock = std::chrono::steady_clock;
const size_t kWidth = 2560, kRows = 64;

struct Form {
  std::string name;
  std::function<void()> run;
  double best = 1e30;
};

void bench(const char* title, std::vector<Form>& forms, size_t out_bytes) {
  for (int round = 0; round < 25; round++) {
    for (size_t k = 0; k < forms.size(); k++) {
      Form& f = forms[(k + round) % forms.size()];
      const auto t0 = Clock::now();
      for (int rep = 0; rep < 20; rep++) f.run();
      f.best = std::min(f.best, std::chrono::duration<double>(Clock::now() - t0).count() / 20);
    }
  }
  std::printf("%s\n", title);
  const double base = forms.back().best;
  for (const Form& f : forms) {
    std::printf("  %-10s %8.0f MB/s  %.2fx the %s form\n", f.name.c_str(), out_bytes / f.best / 1e6, base / f.best,
                forms.back().name.c_str());
  }
}

template <typename Fn, size_t N, typename Call>
std::vector<Form> forms_of(const bn::png::Variant<Fn> (&table)[N], Call call) {
  std::vector<Form> out;
  for (const auto& v : table) {
    if ((v.needs & ~bn::png::cpu_detected_features()) != 0) continue;
    Fn fn = v.fn;
    out.push_back({v.name, [fn, call] { call(fn); }});
  }
  return out;
}

}  // namespace

int main() {
  std::mt19937 rng(3);
  // Filtered bytes that keep the reconstructed rows varied (small differences, as in a photo).
  std::vector<uint8_t> src(kWidth * 8 * kRows), dst(kWidth * 8 * (kRows + 1), 0);
  for (auto& b : src) b = static_cast<uint8_t>(rng() % 7 - 3);
  std::vector<uint8_t> rgba(kWidth * 4 * kRows);

  for (size_t bpp : {size_t(3), size_t(4)}) {
    const size_t row = kWidth * bpp;
    auto call = [&, row](bn::png::RowFilterFn fn) {
      for (size_t r = 0; r < kRows; r++) fn(dst.data() + (r + 1) * row, src.data() + r * row, dst.data() + r * row, row);
    };
    std::vector<Form> forms = forms_of(bpp == 3 ? bn::png::kPaeth3Variants : bn::png::kPaeth4Variants, call);
    bench(bpp == 3 ? "Paeth, 3-byte pixels" : "Paeth, 4-byte pixels", forms, row * kRows);
  }
  {
    // 1-byte pixels (grey): the serial loop against the plain form it must match.
    const size_t row = kWidth;
    auto rows = [&, row](bn::png::RowFilterFn fn) {
      for (size_t r = 0; r < kRows; r++) fn(dst.data() + (r + 1) * row, src.data() + r * row, dst.data() + r * row, row);
    };
    std::vector<Form> forms = {
        {"bytes", [&] { rows(bn::png::paeth1_row); }},
        {"plain", [&] {
           rows([](uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) { bn::png::unfilter_row_plain(4, d, s, p, n, 1); });
         }},
    };
    bench("Paeth, 1-byte pixels (against the plain form)", forms, row * kRows);
  }
  {
    const size_t row = kWidth * 4;
    auto call = [&, row](bn::png::RowFilterFn fn) {
      for (size_t r = 0; r < kRows; r++) fn(dst.data() + (r + 1) * row, src.data() + r * row, dst.data() + r * row, row);
    };
    std::vector<Form> forms = forms_of(bn::png::kUpRowVariants, call);
    bench("Up, 4-byte pixels", forms, row * kRows);
  }
  // Every filter at every pixel size, on rows of 2560 pixels: this revision's unfilter_row_to,
  // the other revision's, and the plain form.
  for (uint32_t type : {1u, 2u, 3u, 4u}) {
    static const char* const kNames[] = {"None", "Sub", "Up", "Average", "Paeth"};
    for (size_t bpp : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(6), size_t(8)}) {
      const size_t row = kWidth * bpp;
      using Unfilter = bool (*)(uint32_t, uint8_t*, const uint8_t*, const uint8_t*, size_t, size_t);
      auto rows = [&, row, bpp, type](Unfilter fn) {
        for (size_t r = 0; r < kRows; r++)
          fn(type, dst.data() + (r + 1) * row, src.data() + r * row, dst.data() + r * row, row, bpp);
      };
      std::vector<Form> forms = {{"bnimage", [&] { rows(bn::png::unfilter_row_to); }}};
#ifdef BN_HAVE_BASELINE
      forms.push_back({BN_BASELINE_NAME, [&] { rows(baseline_unfilter_row_to); }});
#endif
      forms.push_back({"plain", [&] { rows(bn::png::unfilter_row_plain); }});
      const std::string title = std::string(kNames[type]) + ", " + std::to_string(bpp) + "-byte pixels";
      bench(title.c_str(), forms, row * kRows);
    }
  }
  for (int order = 0; order < 2; order++) {
    auto call = [&](bn::png::Rgb24RowFn fn) {
      for (size_t r = 0; r < kRows; r++) fn(src.data() + r * kWidth * 3, kWidth, rgba.data() + r * kWidth * 4);
    };
    std::vector<Form> forms = forms_of(order == 0 ? bn::png::kRgb24Variants : bn::png::kBgr24Variants, call);
    bench(order == 0 ? "RGB to RGBA8" : "BGR to RGBA8", forms, kWidth * 4 * kRows);
  }
  return 0;
}
