# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  canal_night.jpg examples/brush_effects/canal_night.jpg
  canal_water.dds examples/brush_effects/canal_water.dds
  lamp_glow.dds examples/brush_effects/lamp_glow.dds
  screen_flicker.dds examples/brush_effects/screen_flicker.dds
  neon_sign.dds examples/brush_effects/neon_sign.dds
  76.fx modules/common_res.dll/RCDATA/76.fx
  75.fx modules/common_res.dll/RCDATA/75.fx
  77.fx modules/common_res.dll/RCDATA/77.fx
)
