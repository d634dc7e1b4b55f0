# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  lake_ripples.dds examples/fake_lake/lake_ripples.dds
  mountain_lake.jpg examples/fake_lake/mountain_lake.jpg
)
