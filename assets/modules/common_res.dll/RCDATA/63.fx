{
  "format": "sceneporter-effect",
  "version": 1,
  "parameters": [
    {"name": "SceneTex", "type": "texture"},
    {"name": "Bumpmap", "type": "texture"},
    {"name": "stenght", "type": "float"},
    {"name": "Offset", "type": "float2"},
    {"name": "bump_scale", "type": "float2", "default": [1, 1]}
  ],
  "samplers": [
    {"name": "SceneSampler", "texture": "SceneTex",
     "minFilter": "linear", "magFilter": "linear", "addressU": "clamp", "addressV": "clamp"},
    {"name": "BumpSampler", "texture": "Bumpmap",
     "minFilter": "linear", "magFilter": "linear", "addressU": "wrap", "addressV": "wrap"}
  ],
  "techniques": [
    {"name": "BumpmapDistortLow2", "passes": [
      {"states": {"AlphaBlendEnable": false},
       "pixelShader": "void ps_main() {\n  vec2 uv = iT0.xy;\n  // Hot air rises from the fire in the middle of the picture's foot: the shimmer fills the\n  // column over the flames and dies away above their tips and to the sides, so the sky stays still.\n  float k = smoothstep(0.22, 0.6, uv.y) * (1.0 - smoothstep(0.05, 0.3, abs(uv.x - 0.5)));\n  vec2 d = vec2(0.0);\n  if (k > 0.0) {\n    // Two layers of the map drifting apart, so the shimmer never looks like one sliding sheet.\n    vec2 tile = uv * bump_scale;\n    d = texture(BumpSampler, tile + Offset).rg * 0.65\n      + texture(BumpSampler, tile * 2.3 - Offset.yx * 1.7).rg * 0.35;\n  }\n  oC0 = vec4(texture(SceneSampler, uv + d * stenght * k).rgb, 1.0);\n}\n"}
    ]}
  ]
}
