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
    ]},
    {"name": "MainFXVertical", "passes": [
      {"states": {"AlphaBlendEnable": false},
       "pixelShader": "const float PI = 3.14159265;\n// Over a scene copy lying texel for pixel, moved up and down only: linear filtering is the\n// blend of the two rows round the moved place in the pixel's own column.\nvoid ps_main() {\n  vec2 uv = iT0.xy;\n  float m = texture(MaskSampler, uv).a;\n  float phase = mod(frequency * dot(uv, direction) + time + PI, 2.0 * PI) - PI;\n  float d = sin(phase) * amplitude * m;\n  ivec2 size = textureSize(BackGroundSampler, 0);\n  float y = (uv.y + direction_n.y * d) * float(size.y) - 0.5;\n  float row = floor(y);\n  int x = min(int(uv.x * float(size.x)), size.x - 1);\n  vec3 above = texelFetch(BackGroundSampler, ivec2(x, clamp(int(row), 0, size.y - 1)), 0).rgb;\n  vec3 below = texelFetch(BackGroundSampler, ivec2(x, clamp(int(row) + 1, 0, size.y - 1)), 0).rgb;\n  oC0 = vec4(mix(above, below, y - row), amplitude * m > 0.0 ? 1.0 : 0.0);\n}\n"}
    ]}
  ]
}
