# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  winter_village.jpg examples/glass_ball/winter_village.jpg
  58.png modules/common_res.dll/DDS/58.png
  59.png modules/common_res.dll/DDS/59.png
  60.png modules/common_res.dll/DDS/60.png
  5.jpg modules/common_res.dll/DDS/5.jpg
  snowflake.png examples/glass_ball/snowflake.png
)
