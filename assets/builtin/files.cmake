# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  lake.jpg builtin/lake.jpg
  Track1.ogg builtin/Track1.ogg
  6.bmp modules/common_res.dll/DDS/6.bmp
  17.tga modules/common_res.dll/DDS/17.tga
  19.tga modules/common_res.dll/DDS/19.tga
  25.dds modules/common_res.dll/DDS/25.dds
  39.png modules/common_res.dll/DDS/39.png
  64.png modules/common_res.dll/DDS/64.png
  67.png modules/common_res.dll/DDS/67.png
  68.x modules/common_res.dll/DDS/68.x
  69.x modules/common_res.dll/DDS/69.x
  77.fx modules/common_res.dll/RCDATA/77.fx
  wave_brush_1.dds brushes/wave_brush_1.dds
  wave_brush_2.dds brushes/wave_brush_2.dds
  wave_brush_3.dds brushes/wave_brush_3.dds
)
