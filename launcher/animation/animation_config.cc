/*
 * Implements the start-up animation's settings and the pure playback rules the player relies on.
 * Settings come from config.json as a JSON object and are applied member by member. The window
 * size is computed from the canvas and screen, then fitted to the work area, then placed by
 * CenterAnimationWindow. AnimationCachedFrames then decides how many window-sized bitmaps fit the
 * budget. Frames are premultiplied for the layered window, and the result report is a plain JSON
 * object.
 */
#include "launcher/animation/animation_config.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/json/json_file_reader.h"
#include "base/json/json_reader.h"
#include "base/json/json_value_find.h"
#include "nlohmann/json.hpp"

namespace corvane {

bool ApplyAnimationConfigJson(const nlohmann::json& root, AnimationConfig* config) {
  if (!root.is_object()) return false;
  const std::optional<int32_t> width = FindInt32Member(root, "window_width");
  const std::optional<int32_t> height = FindInt32Member(root, "window_height");
  // loop and loop_index are applied before the required sizes are checked, so they survive a false
  // return.
  if (const bool* loop = FindBoolMember(root, "loop")) config->loop = *loop;
  if (auto loop_index = FindInt32Member(root, "loop_index")) config->loop_index = *loop_index;
  // Width is stored before the check below, so it stays applied even when only height is missing.
  if (width) config->window_width = *width;
  if (!width || !height) return false;
  config->window_height = *height;
  if (const bool* topmost = FindBoolMember(root, "topmost")) config->topmost = *topmost;
  if (auto scale = FindNumberMember(root, "image_scale")) config->image_scale = *scale;
  return true;
}

// A missing file is refused here, before any read or parse is attempted.
bool LoadAnimationConfig(const FilePath& folder, AnimationConfig* config) {
  const FilePath path = folder.Append(kAnimationConfigName);
  if (!PathExists(path)) return false;
  nlohmann::json root;
  if (!ReadJsonFile(path, JSON_PARSE_EXTENDED, &root, nullptr, nullptr)) return false;
  return ApplyAnimationConfigJson(root, config);
}

// With 10 frames and loop_index 4, next 10 wraps to 3. With loop_index 11, 10 is not below 10, so
// it wraps to 0.
uint32_t WrapFrameIndex(uint32_t next, uint32_t frame_count, int32_t loop_index) {
  if (next < frame_count) return next;
  if (loop_index >= 2 && static_cast<uint32_t>(loop_index - 1) < frame_count)
    return static_cast<uint32_t>(loop_index - 1);
  return 0;
}

bool IsAnimationCanvasAllowed(uint32_t width, uint32_t height) {
  // The product is taken in 64 bits. Because 4096 x 4096 exceeds 8 Mi pixels, the pixel bound can
  // refuse a canvas whose sides both pass.
  return width > 0 && height > 0 && width <= kMaxAnimationCanvasSide &&
         height <= kMaxAnimationCanvasSide &&
         static_cast<uint64_t>(width) * height <= kMaxAnimationCanvasPixels;
}

AnimationSize AnimationWindowSize(uint32_t canvas_width, uint32_t canvas_height, double image_scale,
                                  int32_t screen_height) {
  // Screen 1080 at scale 0.5 gives height 540, and a canvas of 800 x 600 then gives width 540 *
  // 800 / 600 = 720.
  if (image_scale > 0.0 && image_scale <= 1.0 && canvas_height > 0) {
    // A negative product has no unsigned value; no screen gives one.
    const double scaled = screen_height * image_scale;
    const uint64_t height = scaled > 0.0 ? static_cast<uint32_t>(scaled) : 0u;
    const uint64_t width = std::min<uint64_t>(height * canvas_width / canvas_height, INT32_MAX);
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  }
  return {static_cast<int32_t>(std::min<uint32_t>(canvas_width, INT32_MAX)),
          static_cast<int32_t>(std::min<uint32_t>(canvas_height, INT32_MAX))};
}

AnimationSize FitAnimationWindow(AnimationSize size, AnimationSize area) {
  const int64_t width = size.width;
  const int64_t height = size.height;
  const int64_t max_width = std::max(area.width, 1);
  const int64_t max_height = std::max(area.height, 1);
  if (width <= max_width && height <= max_height) return size;
  // The side that meets its bound first decides; the other follows.
  if (max_width * height <= max_height * width)
    return {static_cast<int32_t>(max_width),
            static_cast<int32_t>(std::max<int64_t>(max_width * height / width, 1))};
  return {static_cast<int32_t>(std::max<int64_t>(max_height * width / height, 1)),
          static_cast<int32_t>(max_height)};
}

bool AnimationCachedFrames(AnimationSize size, uint32_t frame_count, uint64_t budget,
                           uint32_t* cached) {
  if (size.width <= 0 || size.height <= 0) return false;
  const uint64_t frame_bytes = static_cast<uint64_t>(size.width) * size.height * 4;
  // A 500 x 500 window takes 1,000,000 bytes, so 64 MiB fits 67 frames. For 100 frames, 66 are
  // cached and one bitmap is left for the rest.
  const uint64_t fit = budget / frame_bytes;
  if (fit == 0) return false;
  *cached = fit >= frame_count ? frame_count : static_cast<uint32_t>(fit - 1);
  return true;
}

void CenterAnimationWindow(const AnimationRect& desktop, AnimationSize size, int32_t screen_width,
                           int32_t screen_height, int32_t* x, int32_t* y) {
  // In 64 bits and kept within the screen: a size from a huge canvas must
  // not overflow the sums.
  auto place = [](int64_t low, int64_t high, int64_t extent, int64_t screen) {
    // Desktop 0 to 1920 with width 720 gives 0 + (1920 - 720) / 2 = 600.
    int64_t at = low + (high - low - extent) / 2;
    if (at + extent > screen) at = screen - extent;
    return static_cast<int32_t>(std::clamp<int64_t>(at, 0, std::max<int64_t>(screen, 0)));
  };
  *x = place(desktop.left, desktop.right, size.width, screen_width);
  *y = place(desktop.top, desktop.bottom, size.height, screen_height);
}

void PremultiplyBGRA(const uint8_t* in, size_t pixel_count, uint8_t* out) {
  for (size_t i = 0; i < pixel_count; ++i, in += 4, out += 4) {
    const uint32_t alpha = in[3];
    // Adding 127 rounds to the nearest value: a channel of 200 at alpha 128 gives (25600 + 127) /
    // 255 = 100.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * alpha + 127) / 255);
    out[3] = static_cast<uint8_t>(alpha);
  }
}

nlohmann::json AnimationResultParams(bool success, const std::string& error) {
  return {{"success", success}, {"error", error}};
}

}  // namespace corvane
