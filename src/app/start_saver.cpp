#include "app/start_saver.h"

#include "scene/frame_loop.h"
#include "scene/system_tick.h"
#include "settings/settings.h"

namespace vemu {

SaverStart::SaverStart(SettingsStore& store, const SettingOverrides& overrides) {
  m_scene.prepare(overrides.applied_to(read_scene_params(store)));
}

void SaverStart::run(const WindowMeasures& measures, EventPump& pump) {
  SystemTickSource clock;
  run(measures, pump, clock);
}

void SaverStart::run(const WindowMeasures& measures, EventPump& pump, TickSource& clock) {
  draw(m_scene, measures, clock, pump);
}

}  // namespace vemu
