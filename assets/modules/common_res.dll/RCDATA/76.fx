{
  "format": "sceneporter-effect",
  "version": 1,
  "parameters": [
    {"name": "Background", "type": "texture"},
    {"name": "Mask", "type": "texture"},
    {"name": "multiplier", "type": "float"}
  ],
  "samplers": [
    {"name": "BackGroundSampler", "texture": "Background",
     "minFilter": "linear", "magFilter": "linear", "addressU": "clamp", "addressV": "clamp"},
    {"name": "MaskSampler", "texture": "Mask",
     "minFilter": "linear", "magFilter": "linear", "addressU": "clamp", "addressV": "clamp"}
  ],
  "techniques": [
    {"name": "Main", "passes": [
      {"states": {"AlphaBlendEnable": true, "SrcBlend": "SrcAlpha", "DestBlend": "InvSrcAlpha"},
       "pixelShader": "// Brighter in proportion, plus a little lift so the dark halo around a lamp glows too.\nvoid ps_main() {\n  vec2 uv = iT0.xy;\n  vec3 c = texture(BackGroundSampler, uv).rgb;\n  oC0 = vec4(c * (1.0 + multiplier) + multiplier * 0.12, texture(MaskSampler, uv).a);\n}\n"}
    ]},
    {"name": "MainFX", "passes": [
      {"states": {"AlphaBlendEnable": false},
       "pixelShader": "void ps_main() {\n  vec2 uv = iT0.xy;\n  float k = multiplier * texture(MaskSampler, uv).a;\n  vec3 c = texture(BackGroundSampler, uv).rgb;\n  oC0 = vec4(c * (1.0 + k) + k * 0.12, 1.0);\n}\n"}
    ]}
  ]
}
