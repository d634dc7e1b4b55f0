/*
 * Turns fixed-function state keys into GLSL, wraps custom program bodies in matching declarations,
 * and compiles, links and caches the results. A VertexKey or FragmentKey is compared and hashed
 * byte for byte; each distinct key is compiled once and given an id from NextId. Get links a
 * vertex shader and a fragment shader, either generated or custom, under the pair of their ids. It
 * then looks up every uniform location once and binds sampler units. Both stages declare the same
 * varyings through Varyings: v_d0 and v_d1 for the colours and v_t0 to v_t3 for the coordinates.
 * WindowCopy builds a separate program on first use.
 */
#include "platform/gfx/shader_gen.h"

#include <epoxy/gl.h>

#include <sstream>

#include "platform/gfx/device.h"
#include "platform/gfx/gl_context.h"

namespace gfx {

namespace {

// The locations are fixed in the text, so every generated and wrapped vertex stage reads position,
// normal, colours and coordinate sets from the same attribute slots 0 to 7.
const char* kVertexInputs =
    "layout(location = 0) in vec4 a_position;\n"
    "layout(location = 1) in vec3 a_normal;\n"
    "layout(location = 2) in vec4 a_diffuse;\n"
    "layout(location = 3) in vec4 a_specular;\n"
    "layout(location = 4) in vec4 a_tex0;\n"
    "layout(location = 5) in vec4 a_tex1;\n"
    "layout(location = 6) in vec4 a_tex2;\n"
    "layout(location = 7) in vec4 a_tex3;\n"
    "uniform vec4 u_viewport;\n"  // width, height, 1 / width, 1 / height
    "uniform float u_pointSize;\n";

// Direct3D clip space to GL: y flips because surfaces are stored top row first, depth moves from
// 0..1 to -1..1, and geometry shifts half a pixel right and down so that Direct3D's integer pixel
// centres land on GL's half-integer ones.
const char* kToGlPosition =
    "vec4 ToGlPosition(vec4 p) {\n"
    "  return vec4(p.x + u_viewport.z * p.w, -p.y + u_viewport.w * p.w, 2.0 * p.z - p.w, p.w);\n"
    "}\n";

// Only the two colours can take the flat qualifier; coordinates always interpolate. Both sides of
// a pair must be built with the same flat value, which is why Get clears flat whenever a custom
// wrapper (always smooth) is involved.
std::string Varyings(bool out, bool flat) {
  std::string q = flat ? "flat " : "";
  std::string dir = out ? "out" : "in";
  std::string s = q + dir + " vec4 v_d0;\n" + q + dir + " vec4 v_d1;\n";
  for (int i = 0; i < kMaxStages; ++i) s += dir + " vec4 v_t" + std::to_string(i) + ";\n";
  return s;
}

// The return after the switch covers values outside the enum.
std::string TypeName(ProgramUniform::Type t) {
  switch (t) {
    case ProgramUniform::Type::Float: return "float";
    case ProgramUniform::Type::Vec2: return "vec2";
    case ProgramUniform::Type::Vec3: return "vec3";
    case ProgramUniform::Type::Vec4: return "vec4";
    case ProgramUniform::Type::Mat4: return "mat4";
  }
  return "float";
}

// For example, a vertex interface with 96 constant registers yields "uniform vec4 u_vsConst[96];"
// and "#define c u_vsConst", so the body's c[5] reads u_vsConst[5]. Empty sampler names are
// skipped here but still consume a texture unit in Get.
std::string InterfaceDeclarations(const ProgramInterface& iface, bool vertex) {
  std::string s;
  // Constant registers are `c` in the program text; the two stages get distinct GL names so a
  // vertex and a pixel program can both have them.
  if (iface.constantRegisters > 0) {
    std::string name = vertex ? "u_vsConst" : "u_psConst";
    s += "uniform vec4 " + name + "[" + std::to_string(iface.constantRegisters) + "];\n";
    s += "#define c " + name + "\n";
  }
  for (const auto& u : iface.uniforms) {
    s += "uniform " + TypeName(u.type) + " " + u.name;
    if (u.count > 1) s += "[" + std::to_string(u.count) + "]";
    s += ";\n";
  }
  for (const auto& name : iface.samplers)
    if (!name.empty()) s += "uniform sampler2D " + name + ";\n";
  return s;
}

// Returns 0 after passing the info log (truncated to 2047 characters) to ReportOnce and deleting
// the shader, so callers only need to test for zero.
uint32_t Compile(GLenum type, const std::string& src) {
  GLuint sh = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(sh, sizeof log, nullptr, log);
    ReportOnce("shader does not compile", log);
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

// The two stages linked, colour output "fragColor"; 0 on failure.
uint32_t Link(uint32_t vertex, uint32_t fragment) {
  // The fragment output binding only takes effect at link time, so it must precede glLinkProgram.
  // The shaders stay attached and are owned by the caller.
  GLuint p = glCreateProgram();
  glAttachShader(p, vertex);
  glAttachShader(p, fragment);
  glBindFragDataLocation(p, 0, "fragColor");
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  char log[2048] = {};
  glGetProgramInfoLog(p, sizeof log, nullptr, log);
  ReportOnce("program does not link", log);
  glDeleteProgram(p);
  return 0;
}

// ---- generated vertex stage ----

std::string TexInput(const VertexKey& k, int set) {
  // For example, with texDims[1] == 2, set 1 gives "vec4(a_tex1.xy, 1.0, 0.0)". Sets 4 and above,
  // and sets marked 0, read as zero because only four coordinate attributes exist.
  std::string a = "a_tex" + std::to_string(set);
  // Direct3D fills missing coordinate components with 1 and then 0.
  switch (set < 4 ? k.texDims[set] : 0) {
    case 1: return "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + a + ".xy, 1.0, 0.0)";
    case 3: return "vec4(" + a + ".xyz, 1.0)";
    case 4: return a;
    default: return "vec4(0.0)";
  }
}

// Produces main() for one VertexKey: position, then the two colours (lit or passed through), then
// one coordinate varying per stage.
std::string GenerateVertex(const VertexKey& k) {
  std::ostringstream s;
  s << "#version 330 core\n" << kVertexInputs << kToGlPosition << Varyings(true, k.flat);
  s << "uniform mat4 u_worldView, u_proj, u_normalMat;\n"
       "uniform mat4 u_texMat[4];\n"
       "uniform vec3 u_lightDir;\n"
       "uniform vec4 u_lightDiffuse, u_lightSpecular, u_lightAmbient;\n"
       "uniform vec4 u_matDiffuse, u_matAmbient, u_matSpecular, u_matEmissive;\n"
       "uniform float u_matPower;\n"
       "uniform vec4 u_ambient;\n"
       "void main() {\n"
       "  gl_PointSize = u_pointSize;\n";
  // Pretransformed positions are pixels with the reciprocal of w in .w (0 is treated as 1). For a
  // width of 640, x = 0 maps to -1 + 1/640, the centre of the first column, and the result is
  // scaled by w to keep interpolation perspective-correct. pv keeps the raw position for
  // camera-space coordinates.
  if (k.pretransformed) {
    s << "  float w = a_position.w == 0.0 ? 1.0 : 1.0 / a_position.w;\n"
         "  vec2 ndc = (a_position.xy + 0.5) * 2.0 * u_viewport.zw - 1.0;\n"
         "  gl_Position = vec4(ndc * w, (2.0 * a_position.z - 1.0) * w, w);\n"
         "  vec4 pv = vec4(a_position.xyz, 1.0);\n";
  } else {
    // pv is the view-space position, which the local-viewer term and camera-space coordinates read
    // later.
    s << "  vec4 pv = u_worldView * vec4(a_position.xyz, 1.0);\n"
         "  gl_Position = ToGlPosition(u_proj * pv);\n";
  }
  // Vertices without colours default to white diffuse and black specular; lighting may overwrite
  // both.
  s << "  vec4 diffuse = " << (k.hasDiffuse ? "a_diffuse" : "vec4(1.0)") << ";\n"
    << "  vec4 specular = " << (k.hasSpecular ? "a_specular" : "vec4(0.0)") << ";\n";
  if (k.lighting) {
    // One directional light, Direct3D's material sources: vertex colours stand in for the
    // diffuse and specular material when the vertex has them.
    s << "  vec3 N = mat3(u_normalMat) * " << (k.hasNormal ? "a_normal" : "vec3(0.0)") << ";\n";
    // Normals are only renormalized when the key asks, so a scaling world-view matrix otherwise
    // changes brightness. Without a normal, N is zero, NdotL is 0, and only emissive and ambient
    // remain.
    if (k.normalize) s << "  N = normalize(N);\n";
    // u_lightDir is negated to point toward the light. The lit colour is clamped to 0..1, and
    // alpha is the unlit material or vertex diffuse alpha.
    s << "  vec4 md = " << (k.hasDiffuse ? "a_diffuse" : "u_matDiffuse") << ";\n"
      << "  vec4 ms = " << (k.hasSpecular ? "a_specular" : "u_matSpecular") << ";\n"
      << "  vec3 L = -normalize(u_lightDir);\n"
         "  float NdotL = max(dot(N, L), 0.0);\n"
         "  vec3 c = u_matEmissive.rgb + u_matAmbient.rgb * (u_ambient.rgb + u_lightAmbient.rgb)"
         " + md.rgb * u_lightDiffuse.rgb * NdotL;\n"
         "  diffuse = vec4(clamp(c, 0.0, 1.0), md.a);\n"
         "  specular = vec4(0.0);\n";
    // The half-vector term uses a fixed view direction unless the viewer is local. Specular
    // appears only where the surface faces both the light and the half-vector, and its alpha is
    // always 0.
    if (k.specular) {
      s << "  vec3 V = " << (k.localViewer ? "normalize(-pv.xyz)" : "vec3(0.0, 0.0, -1.0)")
        << ";\n"
           "  vec3 H = normalize(L + V);\n"
           "  float NdotH = dot(N, H);\n"
           "  if (NdotL > 0.0 && NdotH > 0.0)\n"
           "    specular = vec4(clamp(ms.rgb * u_lightSpecular.rgb * pow(NdotH, u_matPower),"
           " 0.0, 1.0), 0.0);\n";
    }
  }
  s << "  v_d0 = diffuse;\n  v_d1 = specular;\n";
  for (int i = 0; i < kMaxStages; ++i) {
    const auto& st = k.stages[i];
    // Camera-space stages take pv, which for pretransformed vertices is the screen position. The
    // matrix index is the stage, while the coordinate set is coordIndex: stage 1 reading set 0
    // with transformCount 2 gives "(u_texMat[1] * vec4(a_tex0.xy, 1.0, 0.0))".
    std::string src = st.cameraSpace ? "vec4(pv.xyz, 1.0)" : TexInput(k, st.coordIndex);
    if (st.transformCount > 0 && !k.pretransformed)
      src = "(u_texMat[" + std::to_string(i) + "] * " + src + ")";
    s << "  v_t" << i << " = " << src << ";\n";
  }
  s << "}\n";
  return s.str();
}

// ---- generated pixel stage ----

std::string Arg(uint32_t a, int stage, bool alpha) {
  // Unknown selectors fall back to current. Replication is applied before the complement, so both
  // flags together give one minus alpha in every channel: kTexture|kComplement at stage 2 gives
  // "(vec4(1.0) - tex2).rgb".
  std::string v;
  switch (a & ta::kSelectMask) {
    case ta::kDiffuse: v = "diffuse"; break;
    case ta::kCurrent: v = "current"; break;
    case ta::kTexture: v = "tex" + std::to_string(stage); break;
    case ta::kTFactor: v = "u_tfactor"; break;
    case ta::kSpecular: v = "specular"; break;
    default: v = "current"; break;
  }
  if (a & ta::kAlphaReplicate) v = "vec4(" + v + ".a)";
  if (a & ta::kComplement) v = "(vec4(1.0) - " + v + ")";
  return v + (alpha ? ".a" : ".rgb");
}

// Tells GenerateFragment whether an argument is actually used, so unused texture arguments neither
// force a sample nor count as missing. Disable and the bump ops read neither argument.
bool ReadsArg(uint8_t op, int which) {
  switch (TextureOp(op)) {
    case TextureOp::SelectArg1: return which == 1;
    case TextureOp::SelectArg2: return which == 2;
    case TextureOp::Modulate:
    case TextureOp::Modulate2X:
    case TextureOp::Modulate4X:
    case TextureOp::Add:
    case TextureOp::AddSigned:
    case TextureOp::Subtract: return true;
    default: return false;
  }
}

// Results are unclamped here; GenerateFragment clamps each stage afterwards. The default arm only
// passes arg1 through, because callers filter out bump ops before calling.
std::string Combine(uint8_t op, const std::string& a1, const std::string& a2) {
  switch (TextureOp(op)) {
    case TextureOp::SelectArg1: return a1;
    case TextureOp::SelectArg2: return a2;
    case TextureOp::Modulate: return a1 + " * " + a2;
    case TextureOp::Modulate2X: return "2.0 * " + a1 + " * " + a2;
    case TextureOp::Modulate4X: return "4.0 * " + a1 + " * " + a2;
    case TextureOp::Add: return a1 + " + " + a2;
    case TextureOp::AddSigned: return a1 + " + " + a2 + " - 0.5";
    case TextureOp::Subtract: return a1 + " - " + a2;
    default: return a1;
  }
}

bool IsBump(uint8_t op) {
  return TextureOp(op) == TextureOp::BumpEnvMap || TextureOp(op) == TextureOp::BumpEnvMapLuminance;
}

// Produces main() for one FragmentKey: stages run in order, each in its own block, threading
// current from diffuse to the final colour.
std::string GenerateFragment(const FragmentKey& k) {
  std::ostringstream s;
  s << "#version 330 core\n" << Varyings(false, k.flat);
  s << "uniform sampler2D u_tex0, u_tex1, u_tex2, u_tex3;\n"
       "uniform vec4 u_tfactor;\n"
       "uniform vec4 u_bumpMat[4];\n"  // M00, M01, M10, M11 per stage
       "uniform vec2 u_bumpLum[4];\n"  // luminance scale, offset per stage
       "out vec4 fragColor;\n"
       "void main() {\n"
       "  vec4 diffuse = v_d0;\n"
       "  vec4 specular = v_d1;\n"
       "  vec4 current = diffuse;\n"
       "  vec4 bump = vec4(0.0);\n";
  for (int i = 0; i < kMaxStages; ++i) {
    const auto& st = k.stages[i];
    // The first disabled or zero colour op ends the chain; later stages are ignored even if set.
    if (TextureOp(st.colorOp) == TextureOp::Disable || st.colorOp == 0) break;
    std::string n = std::to_string(i);
    // A bump stage's sample perturbs the next stage's coordinates instead of changing the colour.
    bool afterBump = i > 0 && IsBump(k.stages[i - 1].colorOp);
    // A stage samples only when it has a texture and either is a bump stage or an argument that
    // its op reads selects the texture.
    bool needTex = st.hasTexture &&
                   (IsBump(st.colorOp) ||
                    ((st.colorArg1 & ta::kSelectMask) == ta::kTexture && ReadsArg(st.colorOp, 1)) ||
                    ((st.colorArg2 & ta::kSelectMask) == ta::kTexture && ReadsArg(st.colorOp, 2)) ||
                    ((st.alphaArg1 & ta::kSelectMask) == ta::kTexture && ReadsArg(st.alphaOp, 1)) ||
                    ((st.alphaArg2 & ta::kSelectMask) == ta::kTexture && ReadsArg(st.alphaOp, 2)));
    s << "  {\n";
    if (needTex) {
      // Point sprites take gl_PointCoord and skip projection, although a preceding bump offset
      // still applies.
      std::string uv = k.pointSprite ? "gl_PointCoord" : "v_t" + n + ".xy";
      // projectDivisor is 1-based: 4 divides the coordinates by v_tN[3], the w component.
      if (!k.pointSprite && st.projectDivisor)
        uv = "(" + uv + " / v_t" + n + "[" + std::to_string(st.projectDivisor - 1) + "])";
      // The offset uses the previous stage's matrix laid out M00, M01, M10, M11: u' = u + M00*du +
      // M10*dv and v' = v + M01*du + M11*dv.
      std::string p = std::to_string(i - 1);
      if (afterBump)
        uv = "(" + uv + " + vec2(u_bumpMat[" + p + "].x * bump.x + u_bumpMat[" + p +
             "].z * bump.y, u_bumpMat[" + p + "].y * bump.x + u_bumpMat[" + p +
             "].w * bump.y))";
      s << "    vec4 tex" << n << " = texture(u_tex" << n << ", " << uv << ");\n";
      // The luminance variant also scales this sample's colour by bump.z times the scale plus the
      // offset, clamped to 0..1.
      if (afterBump && TextureOp(k.stages[i - 1].colorOp) == TextureOp::BumpEnvMapLuminance)
        s << "    tex" << n << ".rgb *= clamp(bump.z * u_bumpLum[" << p << "].x + u_bumpLum["
          << p << "].y, 0.0, 1.0);\n";
    } else {
      // Stages that do not sample see opaque black, so any reference to texN still compiles.
      s << "    vec4 tex" << n << " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    // A stage that reads a texture it does not have passes the current value on.
    auto readsMissing = [&](uint8_t op, uint8_t a1, uint8_t a2) {
      return !st.hasTexture && ((ReadsArg(op, 1) && (a1 & ta::kSelectMask) == ta::kTexture) ||
                                (ReadsArg(op, 2) && (a2 & ta::kSelectMask) == ta::kTexture));
    };
    // Defaults pass current through, which covers bump stages and stages reading a texture they
    // lack.
    std::string rgb = "current.rgb", a = "current.a";
    if (!IsBump(st.colorOp) && !readsMissing(st.colorOp, st.colorArg1, st.colorArg2))
      rgb = Combine(st.colorOp, Arg(st.colorArg1, i, false), Arg(st.colorArg2, i, false));
    // A zero or disabled alpha op keeps the current alpha while the colour op still runs.
    if (st.alphaOp != 0 && TextureOp(st.alphaOp) != TextureOp::Disable && !IsBump(st.alphaOp) &&
        !readsMissing(st.alphaOp, st.alphaArg1, st.alphaArg2))
      a = Combine(st.alphaOp, Arg(st.alphaArg1, i, true), Arg(st.alphaArg2, i, true));
    // Clamping per stage makes, for example, Modulate4X saturate before the next stage reads
    // current.
    s << "    vec3 rgb = clamp(" << rgb << ", 0.0, 1.0);\n"
      << "    float alpha = clamp(" << a << ", 0.0, 1.0);\n"
      << "    current = vec4(rgb, alpha);\n";
    // Only the bump stage stores its sample. Its colour result stays the passed-through current.
    if (IsBump(st.colorOp)) s << "    bump = tex" << n << ";\n";
    s << "  }\n";
  }
  // Specular is added once after all stages rather than as a stage argument.
  if (k.specular) s << "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  s << "  fragColor = current;\n}\n";
  return s.str();
}

std::string WrapCustomVertex(const std::string& body, const ProgramInterface& iface) {
  std::ostringstream s;
  s << "#version 330 core\n" << kVertexInputs << kToGlPosition << Varyings(true, false)
    << InterfaceDeclarations(iface, true)
    << "vec4 oPos = vec4(0.0);\nvec4 oD0 = vec4(1.0);\nvec4 oD1 = vec4(0.0);\n"
       "vec4 oT0 = vec4(0.0), oT1 = vec4(0.0), oT2 = vec4(0.0), oT3 = vec4(0.0);\n"
    << "#line 1\n"
    << body
    << "\nvoid main() {\n  vs_main();\n  gl_PointSize = u_pointSize;\n"
       "  gl_Position = ToGlPosition(oPos);\n"
       "  v_d0 = oD0; v_d1 = oD1; v_t0 = oT0; v_t1 = oT1; v_t2 = oT2; v_t3 = oT3;\n}\n";
  return s.str();
}

// Varyings are copied into the iD and iT globals before ps_main runs, and oC0 becomes the output;
// oC0 stays transparent black if the body never writes it.
std::string WrapCustomPixel(const std::string& body, const ProgramInterface& iface) {
  std::ostringstream s;
  s << "#version 330 core\n" << Varyings(false, false) << InterfaceDeclarations(iface, false)
    << "out vec4 fragColor;\n"
       "vec4 iD0 = vec4(0.0), iD1 = vec4(0.0), iT0 = vec4(0.0), iT1 = vec4(0.0);\n"
       "vec4 iT2 = vec4(0.0), iT3 = vec4(0.0), oC0 = vec4(0.0);\n"
    << "#line 1\n"
    << body
    << "\nvoid main() {\n  iD0 = v_d0; iD1 = v_d1; iT0 = v_t0; iT1 = v_t1; iT2 = v_t2; "
       "iT3 = v_t3;\n  ps_main();\n  fragColor = oC0;\n}\n";
  return s.str();
}

// Names a program does not contain, or that the compiler dropped, yield -1; most names are absent
// from custom programs. For arrays the location is that of element 0.
void FindLocations(LinkedProgram& lp) {
  GLuint p = lp.program;
  auto loc = [&](const char* n) { return glGetUniformLocation(p, n); };
  lp.worldView = loc("u_worldView");
  lp.proj = loc("u_proj");
  lp.normalMat = loc("u_normalMat");
  lp.texMat = loc("u_texMat");
  lp.viewport = loc("u_viewport");
  lp.lightDir = loc("u_lightDir");
  lp.lightDiffuse = loc("u_lightDiffuse");
  lp.lightSpecular = loc("u_lightSpecular");
  lp.lightAmbient = loc("u_lightAmbient");
  lp.matDiffuse = loc("u_matDiffuse");
  lp.matAmbient = loc("u_matAmbient");
  lp.matSpecular = loc("u_matSpecular");
  lp.matEmissive = loc("u_matEmissive");
  lp.matPower = loc("u_matPower");
  lp.ambient = loc("u_ambient");
  lp.pointSize = loc("u_pointSize");
  lp.tfactor = loc("u_tfactor");
  lp.bumpMat = loc("u_bumpMat");
  lp.bumpLum = loc("u_bumpLum");
  for (int i = 0; i < kMaxStages; ++i)
    lp.tex[i] = loc(("u_tex" + std::to_string(i)).c_str());
}

}  // namespace

// Entries holding 0 from failed compiles or links are passed too; GL ignores 0.
ShaderCache::~ShaderCache() {
  for (auto& [k, c] : vertex_) glDeleteShader(c.shader);
  for (auto& [k, c] : fragment_) glDeleteShader(c.shader);
  for (auto& [k, l] : links_) glDeleteProgram(l.program);
  if (windowCopy_) glDeleteProgram(windowCopy_);
}

// A failed build is remembered through windowCopyTried_, so later calls return 0 without
// rebuilding.
uint32_t ShaderCache::WindowCopy() {
  if (windowCopyTried_) return windowCopy_;
  windowCopyTried_ = true;
  // The corners come from the vertex number: no vertex data to send.
  const uint32_t vs = Compile(GL_VERTEX_SHADER, R"(#version 330 core
uniform vec4 u_from;
out vec2 v_uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  // The window's rows run bottom-up: its top shows the rectangle's top row.
  v_uv = vec2(mix(u_from.x, u_from.z, corner.x), mix(u_from.w, u_from.y, corner.y));
}
)");
  const uint32_t fs = Compile(GL_FRAGMENT_SHADER, R"(#version 330 core
uniform sampler2D u_frame;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(u_frame, v_uv); }
)");
  if (vs && fs) windowCopy_ = Link(vs, fs);
  if (windowCopy_) windowCopyFrom_ = glGetUniformLocation(windowCopy_, "u_from");
  // The linked program keeps working after its shaders are deleted, and the shaders are only
  // needed for this link.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return windowCopy_;
}

uint32_t ShaderCache::CompileCustom(bool vertex, const std::string& body,
                                    const ProgramInterface& iface) {
  return Compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                 vertex ? WrapCustomVertex(body, iface) : WrapCustomPixel(body, iface));
}

// A failed compile is cached as shader 0 with an id, so the same key is not compiled again. The id
// stays fixed for the key and feeds the link-cache key.
uint32_t ShaderCache::FixedVertex(const VertexKey& key, uint64_t* id) {
  auto [it, inserted] = vertex_.try_emplace(key);
  if (inserted) it->second = {Compile(GL_VERTEX_SHADER, GenerateVertex(key)), NextId()};
  *id = it->second.id;
  return it->second.shader;
}

uint32_t ShaderCache::FixedFragment(const FragmentKey& key, uint64_t* id) {
  auto [it, inserted] = fragment_.try_emplace(key);
  if (inserted) it->second = {Compile(GL_FRAGMENT_SHADER, GenerateFragment(key)), NextId()};
  *id = it->second.id;
  return it->second.shader;
}

LinkedProgram* ShaderCache::Get(const VertexKey& vkIn, const Program* vs, const FragmentKey& fkIn,
                                const Program* ps) {
  VertexKey vk = vkIn;
  FragmentKey fk = fkIn;
  // Clearing flat on both keys keeps the generated side's varyings matching a custom wrapper's
  // smooth ones.
  if (vs || ps) vk.flat = fk.flat = 0;
  uint64_t vid = 0, fid = 0;
  uint32_t vsh = vs ? vs->shader_ : FixedVertex(vk, &vid);
  uint32_t fsh = ps ? ps->shader_ : FixedFragment(fk, &fid);
  if (vs) vid = vs->Id();
  if (ps) fid = ps->Id();
  // A missing stage from either source yields null before anything is linked or cached.
  if (!vsh || !fsh) return nullptr;
  // Keyed by ids, not GL names, so a pair that failed to link stays cached with program 0 and
  // later calls return null without relinking.
  auto [it, inserted] = links_.try_emplace({vid, fid});
  LinkedProgram& lp = it->second;
  if (inserted) {
    const GLuint p = Link(vsh, fsh);
    if (!p) {
      lp.program = 0;
    } else {
      lp.program = p;
      FindLocations(lp);
      lp.vsConst = vs ? glGetUniformLocation(p, "u_vsConst") : -1;
      lp.psConst = ps ? glGetUniformLocation(p, "u_psConst") : -1;
      // glUniform1i writes to the program in use, so p must be bound first. It stays bound when
      // Get returns.
      glUseProgram(p);
      for (const Program* prog : {vs, ps}) {
        if (!prog) continue;
        std::vector<int>& named = prog == vs ? lp.vsNamed : lp.psNamed;
        for (const auto& u : prog->Interface().uniforms)
          named.push_back(glGetUniformLocation(p, u.name.c_str()));
        // A sampler's unit is its index in the interface list, so an empty name still uses up a
        // unit.
        int unit = 0;
        for (const auto& sname : prog->Interface().samplers) {
          GLint l = sname.empty() ? -1 : glGetUniformLocation(p, sname.c_str());
          if (l >= 0) glUniform1i(l, unit);
          ++unit;
        }
      }
      // Generated samplers u_texN go to unit N, matching the stage number.
      for (int i = 0; i < kMaxStages; ++i)
        if (lp.tex[i] >= 0) glUniform1i(lp.tex[i], i);
    }
  }
  return lp.program ? &lp : nullptr;
}

}  // namespace gfx
