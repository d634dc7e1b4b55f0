/*
 * Translates Direct3D shader assembly of version vs_1_1 or ps_1_4 into the body of a GLSL
 * function, vs_main or ps_main, and has the device build it as a vertex or pixel shader. A
 * Translator strips comments and reads the text line by line. The first code line sets the
 * version, and each later line adds at most one GLSL statement, while def constants are hoisted to
 * the front. Register and Source turn register names, modifiers and swizzles into GLSL
 * expressions, recording the temporaries and vertex inputs used so that Body can declare them
 * first. The first error message is kept, and translation stops at it.
 */
#include "platform/gfx/shader_asm.h"

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/gfx/gl_context.h"

namespace gfx {
namespace {

// Strips spaces, tabs and carriage returns at both ends, so " r0 " gives "r0" and an all-blank
// string gives empty.
std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Splits on commas and trims each part, so "r0, r1" gives "r0" and "r1".
std::vector<std::string> SplitOperands(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(Trim(item));
  return out;
}

// Component letters to xyzw; empty for anything else.
std::string Components(const std::string& s) {
  std::string out;
  // The rgba and xyzw letters may be mixed, so "rgz" gives "xyz".
  for (char c : s) {
    switch (c) {
      case 'x': case 'r': out += 'x'; break;
      case 'y': case 'g': out += 'y'; break;
      case 'z': case 'b': out += 'z'; break;
      case 'w': case 'a': out += 'w'; break;
      default: return {};
    }
  }
  return out;
}

// State of one translation: the version line sets vertex and constants, def and dcl lines fill
// defined and inputs, every temporary touched goes into temps, and lines collects the statements
// in order.
struct Translator {
  bool vertex = false;
  // Number of constant registers: 96 for vs_1_1 and 8 for ps_1_4; constant and matrix indices must
  // stay below it.
  int constants = 0;
  std::map<int, std::string> defined;  // def'd constants
  std::map<int, std::string> inputs;   // vs input register -> GLSL input
  std::set<int> temps;
  std::vector<std::string> lines;
  std::string error;

  // Keeps only the first message, so a later failure cannot hide the cause; it always returns
  // false, so callers can write return Fail(...).
  bool Fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  // A register name without modifiers to its GLSL form.
  bool Register(const std::string& name, bool dest, std::string* out, int* index = nullptr) {
    // Parses the digits from `from` to the end and fails on an empty or non-digit tail or a value
    // not below limit; r12 in a vertex shader fails against 12.
    auto number = [&](size_t from, int limit, int* n) {
      if (from >= name.size()) return false;
      for (size_t i = from; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
      *n = std::stoi(name.substr(from));
      return *n < limit;
    };
    int n = 0;
    // oPos and the oT and oD outputs are vertex destinations only; oT allows 0-3 and oD 0-1, so
    // oD2 fails.
    if (name == "oPos" && vertex && dest) return *out = "oPos", true;
    if (name.size() >= 3 && name[0] == 'o' && (name[1] == 'T' || name[1] == 'D') && vertex && dest) {
      if (!number(2, name[1] == 'T' ? 4 : 2, &n)) return Fail("unsupported output " + name);
      return *out = std::string("o") + name[1] + std::to_string(n), true;
    }
    char kind = name.empty() ? '\0' : name[0];
    switch (kind) {
      case 'r':
        // Temporaries are r0-r11 in vertex and r0-r5 in pixel shaders; each one used is recorded
        // so that Body declares it.
        if (!number(1, vertex ? 12 : 6, &n)) return Fail("bad temporary " + name);
        temps.insert(n);
        *out = "r" + std::to_string(n);
        break;
      case 'c':
        // Constants are read-only; a def'd constant becomes its const name, and any other indexes
        // the c array.
        if (dest || !number(1, constants, &n)) return Fail("bad constant " + name);
        *out = defined.count(n) ? defined[n] : "c[" + std::to_string(n) + "]";
        break;
      case 'v':
        // A vertex input without a dcl line reads as zero; the pixel inputs v0 and v1 become iD0
        // and iD1.
        if (dest || !number(1, vertex ? 16 : 2, &n)) return Fail("bad input " + name);
        if (vertex)
          *out = inputs.count(n) ? "v" + std::to_string(n) : "vec4(0.0)";
        else
          *out = "iD" + std::to_string(n);
        break;
      case 't':
        // t registers are pixel-shader sources only, t0-t3 as iT0-iT3.
        if (vertex || dest || !number(1, 4, &n)) return Fail("bad texture coordinate " + name);
        *out = "iT" + std::to_string(n);
        break;
      default:
        return Fail("unknown register " + name);
    }
    // The register number goes back to the caller; texld uses it as its sampler stage.
    if (index) *index = n;
    return true;
  }

  // A source operand with its modifiers and swizzle, always as a vec4 expression.
  bool Source(std::string s, std::string* out, bool* swizzled = nullptr, std::string* regOut = nullptr) {
    // Modifiers are peeled from the outside in ("1-", "-", swizzle, "_mod") and applied back in
    // reverse, so "1-r0_bx2.x" becomes (1.0 - (2.0 * (r0).xxxx - 1.0)).
    bool negate = false, complement = false;
    if (s.rfind("1-", 0) == 0) complement = true, s = Trim(s.substr(2));
    if (!s.empty() && s[0] == '-') negate = true, s = Trim(s.substr(1));
    std::string swz;
    if (size_t dot = s.find('.'); dot != std::string::npos) {
      swz = Components(s.substr(dot + 1));
      if (swz.empty() || swz.size() > 4) return Fail("bad swizzle in " + s);
      s = s.substr(0, dot);
    }
    std::string mod;
    if (size_t us = s.find('_'); us != std::string::npos) {
      mod = s.substr(us);
      s = s.substr(0, us);
    }
    std::string reg;
    if (!Register(s, false, &reg)) return false;
    if (regOut) *regOut = reg;
    // Whether a swizzle was written is recorded before padding, because a swizzle shorter than
    // four letters repeats its last one: ".xy" reads as ".xyyy", which keeps every source a vec4.
    if (swizzled) *swizzled = !swz.empty();
    while (!swz.empty() && swz.size() < 4) swz += swz.back();
    std::string e = swz.empty() ? reg : "(" + reg + ")." + swz;
    // _dw and _dz are accepted and have no effect; any other unknown modifier fails.
    if (mod == "_bx2") e = "(2.0 * " + e + " - 1.0)";
    else if (mod == "_bias") e = "(" + e + " - 0.5)";
    else if (mod == "_x2") e = "(2.0 * " + e + ")";
    else if (!mod.empty() && !(mod == "_dw" || mod == "_dz")) return Fail("unsupported modifier " + mod);
    if (complement) e = "(1.0 - " + e + ")";
    if (negate) e = "(-" + e + ")";
    *out = e;
    return true;
  }

  // A missing write mask means all four components; mask letters go through Components, so r0.rg
  // writes xy.
  bool Dest(const std::string& s, std::string* reg, std::string* mask, int* index = nullptr) {
    std::string name = s;
    *mask = "xyzw";
    if (size_t dot = s.find('.'); dot != std::string::npos) {
      *mask = Components(s.substr(dot + 1));
      name = s.substr(0, dot);
      if (mask->empty()) return Fail("bad write mask in " + s);
    }
    return Register(name, true, reg, index);
  }

  // Saturation clamps the whole expression before masking, and a partial mask copies the same
  // components of the vec4 result, as in r0.xy = (e).xy.
  void Assign(const std::string& reg, const std::string& mask, std::string expr, bool sat) {
    if (sat) expr = "clamp(" + expr + ", 0.0, 1.0)";
    if (mask == "xyzw")
      lines.push_back(reg + " = " + expr + ";");
    else
      lines.push_back(reg + "." + mask + " = (" + expr + ")." + mask + ";");
  }

  // For an op like dcl_texcoord1, the usage is the text after dcl_ without trailing digits and the
  // usage index is the last digit, so dcl_color1 maps its register to a_specular.
  bool Declare(const std::string& op, const std::vector<std::string>& args) {
    if (!vertex) return Fail("declarations in a pixel shader");
    if (args.size() != 1 || args[0].size() < 2 || args[0][0] != 'v') return Fail("bad " + op);
    int n = std::stoi(args[0].substr(1));
    std::string usage = op.substr(4);
    while (!usage.empty() && std::isdigit(static_cast<unsigned char>(usage.back()))) usage.pop_back();
    int usageIndex = std::isdigit(static_cast<unsigned char>(op.back())) ? op.back() - '0' : 0;
    if (usage == "position") inputs[n] = "a_position";
    else if (usage == "normal") inputs[n] = "vec4(a_normal, 1.0)";
    else if (usage == "color") inputs[n] = usageIndex == 0 ? "a_diffuse" : "a_specular";
    else if (usage == "texcoord" && usageIndex < 4) inputs[n] = "a_tex" + std::to_string(usageIndex);
    else return Fail("unsupported declaration " + op);
    return true;
  }

  bool Instruction(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text[0] == '+') text = Trim(text.substr(1));  // co-issued: same order
    size_t sp = text.find_first_of(" \t");
    std::string op = text.substr(0, sp);
    std::vector<std::string> args = sp == std::string::npos ? std::vector<std::string>{}
                                                             : SplitOperands(text.substr(sp + 1));
    bool sat = false;
    // _sat is removed from the opcode and passed to Assign, so mov_sat becomes mov with clamping.
    if (op.size() > 4 && op.compare(op.size() - 4, 4, "_sat") == 0) sat = true, op.resize(op.size() - 4);
    if (op.rfind("dcl_", 0) == 0) return Declare(op, args);
    if (op == "phase" || op == "nop") return true;
    // The const goes to the front of lines, so it is declared before every statement wherever the
    // def appears; later reads of that constant use its name.
    if (op == "def") {
      if (args.size() != 5 || args[0].size() < 2 || args[0][0] != 'c') return Fail("bad def");
      int n = std::stoi(args[0].substr(1));
      std::string name = "def" + std::to_string(n);
      lines.insert(lines.begin(), "const vec4 " + name + " = vec4(" + args[1] + ", " + args[2] +
                                      ", " + args[3] + ", " + args[4] + ");");
      defined[n] = name;
      return true;
    }
    if (args.empty()) return Fail("no operands for " + op);
    std::string reg, mask;
    int destIndex = 0;
    if (!Dest(args[0], &reg, &mask, &destIndex)) return false;
    // One entry per source operand: the expression, whether it had a swizzle, and the bare
    // register.
    std::vector<std::string> src(args.size() - 1);
    std::vector<bool> swizzled(args.size() - 1);
    std::vector<std::string> raw(args.size() - 1);
    for (size_t i = 1; i < args.size(); ++i) {
      bool sw = false;
      // Only the vector source of a matrix operation is translated here; the row base is read from
      // args[2] below.
      if (op == "m4x4" || op == "m3x3") {
        if (i == 2) break;
      }
      if (!Source(args[i], &src[i - 1], &sw, &raw[i - 1])) return false;
      swizzled[i - 1] = sw;
    }
    // Counts operands including the destination; on a mismatch it records the error and the chain
    // falls through to the final branches, which return false.
    auto need = [&](size_t n) { return args.size() == n + 1 ? true : Fail("wrong operand count for " + op); };
    std::string e;
    if (op == "mov" && need(1)) e = src[0];
    else if (op == "add" && need(2)) e = src[0] + " + " + src[1];
    else if (op == "sub" && need(2)) e = src[0] + " - " + src[1];
    else if (op == "mul" && need(2)) e = src[0] + " * " + src[1];
    else if (op == "mad" && need(3)) e = src[0] + " * " + src[1] + " + " + src[2];
    else if (op == "lrp" && need(3)) e = src[0] + " * (" + src[1] + " - " + src[2] + ") + " + src[2];
    else if (op == "dp3" && need(2)) e = "vec4(dot((" + src[0] + ").xyz, (" + src[1] + ").xyz))";
    else if (op == "dp4" && need(2)) e = "vec4(dot(" + src[0] + ", " + src[1] + "))";
    else if (op == "min" && need(2)) e = "min(" + src[0] + ", " + src[1] + ")";
    else if (op == "max" && need(2)) e = "max(" + src[0] + ", " + src[1] + ")";
    else if ((op == "rcp" || op == "rsq") && need(1)) {
      // A scalar source: its replicated component, or w when no swizzle is given.
      std::string s = "(" + src[0] + ")." + (swizzled[0] ? "x" : "w");
      // rsq takes the absolute value first, so -4 gives 0.5.
      e = op == "rcp" ? "vec4(1.0 / " + s + ")" : "vec4(inversesqrt(abs(" + s + ")))";
    } else if (op == "frc" && need(1)) e = "fract(" + src[0] + ")";
    else if ((op == "m4x4" || op == "m3x3") && need(2)) {
      std::string m = args[2];
      if (m.size() < 2 || m[0] != 'c') return Fail(op + " needs constant rows");
      // m4x4 oPos, v0, c4 gives dot products with c[4] to c[7]; m3x3 uses xyz only and sets w to
      // 0.
      int base = std::stoi(m.substr(1));
      int rows = op == "m4x4" ? 4 : 3;
      // With 96 constants, c92 is the last start allowed for m4x4: 92 + 4 = 96, while c93 gives 97
      // and fails.
      if (base + rows > constants) return Fail("matrix beyond the constants");
      std::string parts;
      for (int r = 0; r < rows; ++r) {
        std::string row = "c[" + std::to_string(base + r) + "]";
        parts += (r ? ", " : "") + (rows == 4 ? "dot(" + src[0] + ", " + row + ")"
                                             : "dot((" + src[0] + ").xyz, " + row + ".xyz)");
      }
      e = rows == 4 ? "vec4(" + parts + ")" : "vec4(" + parts + ", 0.0)";
    } else if (op == "texcrd" && !vertex && need(1)) {
      e = src[0];
    } else if (op == "texld" && !vertex && need(1)) {
      // The destination's number picks the sampler, so texld r2, t0 samples s2 at t0.xy; only
      // r0-r3 may be used.
      if (reg[0] != 'r' || destIndex >= 4) return Fail("texld samples stages 0-3 only");
      e = "texture(s" + std::to_string(destIndex) + ", (" + src[0] + ").xy)";
    } else if (error.empty()) {
      return Fail("unsupported instruction " + op);
    } else {
      return false;
    }
    Assign(reg, mask, e, sat);
    return true;
  }

  bool Run(const std::string& text) {
    std::stringstream ss(text);
    std::string line;
    bool versionSeen = false;
    while (std::getline(ss, line)) {
      // A // or ; comment is cut off before trimming, so comment-only lines become empty and are
      // skipped.
      if (size_t c = line.find("//"); c != std::string::npos) line.resize(c);
      if (size_t c = line.find(';'); c != std::string::npos) line.resize(c);
      line = Trim(line);
      if (line.empty()) continue;
      if (!versionSeen) {
        // The first code line must be the version, dotted or with underscores; anything else there
        // fails.
        if (line == "vs.1.1" || line == "vs_1_1") vertex = true, constants = 96;
        else if (line == "ps.1.4" || line == "ps_1_4") vertex = false, constants = 8;
        else return Fail("unsupported version " + line);
        versionSeen = true;
        continue;
      }
      if (!Instruction(line)) return false;
    }
    // Text without any code line fails.
    return versionSeen ? true : Fail("no version");
  }

  // Declares each used temporary and declared vertex input before the statements; a pixel shader
  // ends by writing r0, clamped to 0-1, into oC0.
  std::string Body() const {
    std::ostringstream s;
    s << (vertex ? "void vs_main() {\n" : "void ps_main() {\n");
    for (int t : temps) s << "  vec4 r" << t << " = vec4(0.0);\n";
    for (const auto& [n, in] : inputs) s << "  vec4 v" << n << " = " << in << ";\n";
    for (const std::string& l : lines) s << "  " << l << "\n";
    if (!vertex) s << "  oC0 = clamp(r0, 0.0, 1.0);\n";
    s << "}\n";
    return s.str();
  }
};

}  // namespace

bool TranslateShaderAssembly(const std::string& text, TranslatedShader* out, std::string* error) {
  Translator t;
  if (!t.Run(text)) {
    if (error) *error = t.error;
    return false;
  }
  // Inserted after Run, so Body declares r0 even when the pixel shader never names it.
  if (!t.vertex) t.temps.insert(0);  // r0 is the result
  out->vertex = t.vertex;
  out->glsl = t.Body();
  return true;
}

// On failure, reports the first translation error once and returns null; otherwise the device
// builds the vertex or pixel shader from the GLSL.
ProgramPtr AssembleShader(Device& device, const std::string& text) {
  TranslatedShader shader;
  std::string error;
  if (!TranslateShaderAssembly(text, &shader, &error)) {
    ReportOnce("shader not assembled", error.c_str());
    return nullptr;
  }
  return shader.vertex ? device.CreateVertexShader(shader.glsl) : device.CreatePixelShader(shader.glsl);
}

}  // namespace gfx
