#pragma once

#include "scene/random.h"
#include "scene/scene.h"
#include "scene/tick.h"
#include "settings/overrides.h"
#include "settings/scene_params.h"
#include "settings/store.h"
#include "window/canvas.h"
#include "window/shell.h"

namespace vemu {

// The saver's start-up, the same for every shell: the settings are read
// through the saver's reader, the scene is prepared from them, and once the
// shell's window is up the frame loop draws into it until the shell reports
// the end. Every main goes through here, so all of them show the same
// frames.
class SaverStart {
 public:
  // Reads the settings from `store`, puts the values given for this
  // run in their place, and prepares the scene.
  explicit SaverStart(SettingsStore& store, const SettingOverrides& overrides = {});

  const SceneParams& params() const { return m_scene.params(); }

  // The frame loop, paced by the system's tick.
  void run(const WindowMeasures& measures, EventPump& pump);
  // The same with another clock, for tests.
  void run(const WindowMeasures& measures, EventPump& pump, TickSource& clock);

  // One frame, for a shell whose platform runs the loop itself (a browser's
  // timers) and paces these calls with a FramePacer, as run() does.
  void frame(Canvas& canvas, const WindowMeasures& measures) { m_scene.frame(canvas, measures); }

 private:
  // The generator is never seeded: every run shows the same drops.
  Pcg32Random m_random;
  Scene m_scene{m_random};
};

}  // namespace vemu
