# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  autumn_park.jpg examples/falling_leaves/autumn_park.jpg
  leaf.x examples/falling_leaves/leaf.x
  maple_leaf.png examples/falling_leaves/maple_leaf.png
  birch_leaf.png examples/falling_leaves/birch_leaf.png
)
