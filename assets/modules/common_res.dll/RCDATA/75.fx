{
  "format": "sceneporter-effect",
  "version": 1,
  "parameters": [
    {"name": "Background", "type": "texture"},
    {"name": "Mask", "type": "texture"},
    {"name": "offset", "type": "float2"}
  ],
  "samplers": [
    {"name": "BackGroundSampler", "texture": "Background",
     "minFilter": "linear", "magFilter": "linear", "addressU": "mirror", "addressV": "mirror"},
    {"name": "MaskSampler", "texture": "Mask",
     "minFilter": "linear", "magFilter": "linear", "addressU": "clamp", "addressV": "clamp"}
  ],
  "techniques": [
    {"name": "Main", "passes": [
      {"states": {"AlphaBlendEnable": true, "SrcBlend": "SrcAlpha", "DestBlend": "InvSrcAlpha"},
       "pixelShader": "// Mirrored addressing: a whole-number shift of the offset turns the copy over.\nvoid ps_main() {\n  vec2 uv = iT0.xy;\n  oC0 = vec4(texture(BackGroundSampler, uv + offset).rgb, texture(MaskSampler, uv).a);\n}\n"}
    ]},
    {"name": "MainFX", "passes": [
      {"states": {"AlphaBlendEnable": false},
       "pixelShader": "void ps_main() {\n  vec2 uv = iT0.xy;\n  float m = texture(MaskSampler, uv).a;\n  vec3 here = texture(BackGroundSampler, uv).rgb;\n  vec3 copy = texture(BackGroundSampler, uv + offset).rgb;\n  oC0 = vec4(mix(here, copy, m), 1.0);\n}\n"}
    ]}
  ]
}
