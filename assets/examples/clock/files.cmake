# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  study_wall.jpg examples/clock/study_wall.jpg
  72.png modules/common_res.dll/DDS/72.png
  71.png modules/common_res.dll/DDS/71.png
  70.x modules/common_res.dll/DDS/70.x
  mote.png examples/clock/mote.png
)
