// X cursor files (Xcursor, the format of X11 and Wayland cursor themes): images of one or
// more nominal sizes, each size a still image or the frames of an animation with their delays,
// pixels as premultiplied ARGB. Written from a cursor group or an animated cursor's frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/icon_render.h"
#include "platform/random_source.h"
#include "resource/icon_groups.h"

namespace pictrove {

// What xcursorgen gives an image without a delay: a still cursor's images carry it too.
constexpr uint32_t kXcursorStillDelay = 50;

struct XcursorImage {
  uint32_t nominalSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t xhot = 0;
  uint32_t yhot = 0;
  uint32_t delay = kXcursorStillDelay;  // milliseconds
  std::vector<uint32_t> pixels;         // premultiplied ARGB, rows top-down
};

// The file: its header, one table-of-contents entry per image, the images, in the order given.
std::vector<uint8_t> BuildXcursorFile(const std::vector<XcursorImage>& images);

// A picture's pixels as the format wants them: each channel premultiplied as (c * a + 127) / 255.
// With `colors` (an image drawn with its mask, rendered by RenderIconColors), a pixel its mask
// leaves transparent whose colour is not black inverts the screen under Windows; Xcursor cannot
// invert, so it becomes opaque black.
std::vector<uint32_t> XcursorPixels(const RgbaImage& picture, const RgbaImage* colors = nullptr);

// The images of a still cursor group: one per size of the group (its deepest image of that
// size), in ascending size, each with its own hot spot clamped into the image.
std::vector<XcursorImage> StillCursorImages(RandomSource& source, const IconGroup& group);

// An animated cursor: for each size the first step's frame has, one image per step (the step's frame's
// deepest image of that size, else its image nearest in size), delay jiffies * 1000 / 60 ms and
// at least 1. `frames` holds each frame's group, null for a frame passed over; steps naming one
// are left out.
std::vector<XcursorImage> AnimatedCursorImages(RandomSource& source, const std::vector<const IconGroup*>& frames,
                                               const std::vector<AnimationStep>& steps);

// The delay of a step of `jiffies` (1/60 s) in milliseconds, at least 1.
uint32_t XcursorDelay(uint32_t jiffies);

}  // namespace pictrove
