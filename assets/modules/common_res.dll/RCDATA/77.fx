{
  "format": "sceneporter-effect",
  "version": 1,
  "parameters": [
    {"name": "Background", "type": "texture"},
    {"name": "Mask", "type": "texture"},
    {"name": "direction", "type": "float2"},
    {"name": "direction_n", "type": "float2"},
    {"name": "frequency", "type": "float"},
    {"name": "amplitude", "type": "float"},
    {"name": "time", "type": "float"}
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
       "pixelShader": "const float PI = 3.14159265;\nvoid ps_main() {\n  vec2 uv = iT0.xy;\n  float m = texture(MaskSampler, uv).a;\n  float phase = mod(frequency * dot(uv, direction) + time + PI, 2.0 * PI) - PI;\n  float d = sin(phase) * amplitude * m;\n  oC0 = vec4(texture(BackGroundSampler, uv + direction_n * d).rgb, amplitude * m > 0.0 ? 1.0 : 0.0);\n}\n"}
    ]},
    {"name": "MainFX", "passes": [
      {"states": {"AlphaBlendEnable": false},
       "pixelShader": "const float PI = 3.14159265;\nvoid ps_main() {\n  vec2 uv = iT0.xy;\n  float m = texture(MaskSampler, uv).a;\n  float phase = mod(frequency * dot(uv, direction) + time + PI, 2.0 * PI) - PI;\n  float d = sin(phase) * amplitude * m;\n  oC0 = vec4(texture(BackGroundSampler, uv + direction_n * d).rgb, amplitude * m > 0.0 ? 1.0 : 0.0);\n}\n"}
    ]}
  ]
}
