#pragma once
// Direct3D's low-level shader text (vs.1.1 and ps.1.4, the instructions scene shaders use)
// translated into the GLSL our programs run, standing in for D3DXAssembleShader.
//
// Vertex shaders: dcl_position / dcl_normal / dcl_color / dcl_texcoord, mov add sub mul mad
// dp3 dp4 min max rcp rsq frc m4x4 m3x3, registers v#, r#, c#, oPos, oD#, oT#.
// Pixel shaders: texcrd, texld, mov add sub mul mad lrp dp3 dp4 and phase, co-issued
// instructions (+), source modifiers - 1- _bx2 _bias _x2, instruction modifier _sat; r0 is the
// result. texld rN samples stage N.
#include <string>

#include "platform/gfx/device.h"

namespace gfx {

struct TranslatedShader {
  bool vertex = false;
  std::string glsl;  // the vs_main / ps_main body our program wrappers expect
};

// False (with the reason in *error) for text outside the subset.
bool TranslateShaderAssembly(const std::string& text, TranslatedShader* out, std::string* error);

// Translates and compiles; null (and one line on standard error) when either fails.
ProgramPtr AssembleShader(Device& device, const std::string& text);

}  // namespace gfx
