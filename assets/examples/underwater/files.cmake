# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  seabed.jpg examples/underwater/seabed.jpg
  39.png modules/common_res.dll/DDS/39.png
  19.tga modules/common_res.dll/DDS/19.tga
  god_ray.png examples/sky_effects/god_ray.png
)
