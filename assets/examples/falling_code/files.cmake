# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  40.png modules/common_res.dll/DDS/40.png
  night_city.jpg examples/falling_code/night_city.jpg
)
