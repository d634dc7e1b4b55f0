# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  campfire_night.jpg examples/flame/campfire_night.jpg
  62.dds modules/common_res.dll/DDS/62.dds
  63.fx modules/common_res.dll/RCDATA/63.fx
  7.png modules/common_res.dll/DDS/7.png
  8.png modules/common_res.dll/DDS/8.png
  ember.png examples/flame/ember.png
  fire_glow.png examples/flame/fire_glow.png
)
