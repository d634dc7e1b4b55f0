# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  garden.jpg examples/garden/garden.jpg
  tulip_yellow.png examples/garden/tulip_yellow.png
  daisy.png examples/garden/daisy.png
  tulip_red.png examples/garden/tulip_red.png
  birdhouse.png examples/garden/birdhouse.png
  watering_can.png examples/garden/watering_can.png
  6.bmp modules/common_res.dll/DDS/6.bmp
  68.x modules/common_res.dll/DDS/68.x
  monarch_wings.png examples/garden/monarch_wings.png
  69.x modules/common_res.dll/DDS/69.x
  sulphur_wings.png examples/garden/sulphur_wings.png
)
