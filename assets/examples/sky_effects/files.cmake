# Written by the scene's generator: the files the document carries, by packing name.
set(SP_SCENE_FILES
  evening_sky.jpg examples/sky_effects/evening_sky.jpg
  sparkle.png examples/sky_effects/sparkle.png
  fog.png examples/sky_effects/fog.png
  god_ray.png examples/sky_effects/god_ray.png
  lightning.png examples/sky_effects/lightning.png
  fire_glow.png examples/flame/fire_glow.png
)
