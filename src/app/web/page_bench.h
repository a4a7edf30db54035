#pragma once

#include "settings/scene_params.h"

namespace vemu {

// What one frame of the scene costs to build into a page's backing image
// (pixels in canvas order), measured as bench/frame_bench measures the
// native build: the tables filled by 200 frames first, then the mean time of
// a frame over runs of `frames` frames; the median of five runs, in
// milliseconds.
double frame_build_ms(int width, int height, const SceneParams& params, int frames);

}  // namespace vemu
