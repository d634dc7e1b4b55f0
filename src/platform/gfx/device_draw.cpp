// The device's drawing: render targets, clears, draws and surface copies. A draw sends only the
// GL state that differs from what the context holds.
#include <algorithm>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/device_gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/shader_gen.h"

namespace gfx {

// Scenes do not nest: a second BeginScene before EndScene returns InvalidCall and leaves the flag
// set. Only the flag changes here.
Result Device::BeginScene() {
  if (inScene_) return Result::InvalidCall;
  inScene_ = true;
  return Result::Ok;
}

// Returns InvalidCall when no scene is open, so each EndScene must pair with one successful
// BeginScene.
Result Device::EndScene() {
  if (!inScene_) return Result::InvalidCall;
  inScene_ = false;
  return Result::Ok;
}

// Makes fbo_ draw into the current render target's texture level and the depth-stencil surface.
// Each binding is compared with a cached copy (gl_, attachedColour_, attachedLevel_,
// attachedDepth_), so a draw that keeps its targets sends no GL calls. renderTarget_ is
// dereferenced without a check, so a render target must be set.
void Device::BindTargets(bool needDepth) {
  ctx_->MakeCurrent();
  if (gl_.framebuffer != fbo_) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.framebuffer = fbo_;
  }
  const TexturePtr& colour = renderTarget_->GetTexture();
  // The level is compared as well as the texture, because two surfaces of one texture differ only
  // in level.
  if (attachedColour_ != colour || attachedLevel_ != renderTarget_->Level()) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour->GlName(),
                           GLint(renderTarget_->Level()));
    attachedColour_ = colour;
    attachedLevel_ = renderTarget_->Level();
  }
  // Depth storage is made only for a pass that tests or clears depth; a new one starts cleared.
  uint32_t depth = 0;
  bool fresh = false;
  if (depthStencil_) {
    // fresh is true only for the first pass that needs depth while no buffer exists yet. When
    // depth is not needed, the existing name is attached as it stands. That name is 0 if none was
    // made, and attaching 0 leaves the attachment empty.
    fresh = needDepth && depthStencil_->depthBuffer_ == 0;
    depth = needDepth ? depthStencil_->DepthBuffer() : depthStencil_->depthBuffer_;
  }
  // With no depth-stencil surface set, depth stays 0, so a buffer from an earlier surface is
  // detached here.
  if (depth != attachedDepth_) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    attachedDepth_ = depth;
  }
  // glClear obeys the depth and stencil write masks and the scissor test, so all three are opened
  // before the new buffer is cleared to depth 1.0 and stencil 0. Setting kDirtyRaster makes
  // ApplyRaster restore the draw states before the next draw.
  if (fresh) {
    glDepthMask(GL_TRUE);
    gl_.depthMask = true;
    glStencilMask(0xFF);
    glClearDepth(1.0);
    glClearStencil(0);
    if (gl_.scissor) glDisable(GL_SCISSOR_TEST), gl_.scissor = false;
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    dirty_ |= kDirtyRaster;
  }
  // The viewport always covers the whole target. Touch(kViewport) is tied to the kViewport uniform
  // group, which UploadUniforms fills with the target size.
  const uint32_t w = renderTarget_->Width(), h = renderTarget_->Height();
  if (gl_.viewportW != w || gl_.viewportH != h) {
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    gl_.viewportW = w;
    gl_.viewportH = h;
    Touch(kViewport);
  }
  dirty_ &= ~kDirtyTargets;
}

Result Device::Clear(uint32_t flags, Color color, float z, uint32_t stencil) {
  // The bits fall into two groups: kTarget clears colour, and kZBuffer and kStencil clear the
  // depth-stencil buffer.
  const bool depthWanted = (flags & (clear::kZBuffer | clear::kStencil)) != 0;
  // Depth that was never made needs no clearing: it is made cleared when a pass first uses it.
  const bool haveDepth = depthStencil_ && depthStencil_->depthBuffer_ != 0;
  // Passing false means a clear never creates depth storage. A Z or stencil clear of a never-made
  // buffer is therefore skipped. Its first use clears it to depth 1.0 and stencil 0, whatever z
  // and stencil were passed here.
  BindTargets(false);
  ApplyRaster();  // a clear keeps to the scissor rectangle like a draw
  GLbitfield mask = 0;
  if (flags & clear::kTarget) {
    // Clears ignore the colour write mask, as Direct3D's do.
    if (gl_.colorMask != 0xF) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE), gl_.colorMask = 0xF;
    ColorValue c = ToColorValue(color);
    glClearColor(c.r, c.g, c.b, c.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depthWanted && haveDepth) {
    if (flags & clear::kZBuffer) {
      // Depth writes must be on for glClear to touch depth. The mask is mirrored in gl_ so that
      // ApplyRaster can put it back.
      if (!gl_.depthMask) glDepthMask(GL_TRUE), gl_.depthMask = true;
      glClearDepth(z);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & clear::kStencil) {
      // The stencil write mask is opened fully but not mirrored in gl_.
      glStencilMask(0xFF);
      glClearStencil(GLint(stencil));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
  }
  // mask can be 0, for example when only kZBuffer is asked for and no depth buffer exists. No GL
  // clear is sent and none is counted, but the call still succeeds.
  if (mask) {
    glClear(mask);
    ++stats_.clears;
  }
  dirty_ |= kDirtyRaster;  // the masks the clear opened go back to the draw states
  return Result::Ok;
}

// Builds a vertex key and a fragment key from the layout, render states, stage states and bound
// textures, and asks shaders_ for the linked program that matches them and the current vertex and
// pixel programs. The result is reused until kDirtyKey is set again.
LinkedProgram* Device::CurrentProgram(PrimitiveType type) {
  const bool points = type == PrimitiveType::PointList;
  // fk.pointSprite depends on the primitive type. Switching between point lists and other types
  // therefore needs a new lookup even when no state changed.
  if (!(dirty_ & kDirtyKey) && program_ && points == programForPoints_) return program_;
  VertexKey vk;
  FragmentKey fk;
  const Layout& layout = layout_;
  vk.pretransformed = layout.pretransformed;
  // A negative offset marks an attribute the layout lacks. BindVertexInput uses the same rule.
  vk.hasNormal = layout.normal.offset >= 0;
  vk.hasDiffuse = layout.diffuse.offset >= 0;
  vk.hasSpecular = layout.specular.offset >= 0;
  // Pretransformed vertices are never lit, whatever the Lighting state.
  const bool lightingOn = rs_[size_t(RenderState::Lighting)] && !layout.pretransformed;
  vk.lighting = lightingOn;
  vk.localViewer = rs_[size_t(RenderState::LocalViewer)] != 0;
  vk.normalize = rs_[size_t(RenderState::NormalizeNormals)] != 0;
  // Vertex specular needs lighting on, the light enabled and SpecularEnable. The fragment side
  // looks only at SpecularEnable.
  vk.specular = lightingOn && lightEnabled_ && rs_[size_t(RenderState::SpecularEnable)];
  vk.flat = fk.flat = rs_[size_t(RenderState::ShadeMode)] == uint32_t(Shade::Flat);
  for (int i = 0; i < 4; ++i)
    vk.texDims[i] = uint8_t(layout.tex[i].offset >= 0 ? layout.tex[i].comps : 0);
  fk.specular = rs_[size_t(RenderState::SpecularEnable)] != 0;
  fk.pointSprite = points && rs_[size_t(RenderState::PointSpriteEnable)];
  // Stages after the first disabled one stay zero, so equal cascades give equal keys.
  for (int i = 0; i < kMaxStages; ++i) {
    const auto& t = tss_[size_t(i)];
    uint32_t op = t[size_t(StageState::ColorOp)];
    if (op == uint32_t(TextureOp::Disable)) break;
    auto& fs = fk.stages[i];
    fs.colorOp = uint8_t(op);
    fs.colorArg1 = uint8_t(t[size_t(StageState::ColorArg1)]);
    fs.colorArg2 = uint8_t(t[size_t(StageState::ColorArg2)]);
    fs.alphaOp = uint8_t(t[size_t(StageState::AlphaOp)]);
    fs.alphaArg1 = uint8_t(t[size_t(StageState::AlphaArg1)]);
    fs.alphaArg2 = uint8_t(t[size_t(StageState::AlphaArg2)]);
    fs.hasTexture = textures_[size_t(i)] != nullptr;
    uint32_t tt = t[size_t(StageState::TextureTransformFlags)];
    uint32_t count = tt & 0xFF;
    // The low byte of TextureTransformFlags is the coordinate count. kProjected with count 3 gives
    // projectDivisor 3. Without kProjected, or with a count of 0 or 1, the field stays 0.
    if ((tt & ttff::kProjected) && count > 1) fs.projectDivisor = uint8_t(count);
    uint32_t tci = t[size_t(StageState::TexCoordIndex)];
    auto& vs = vk.stages[i];
    // The low 16 bits pick the coordinate set. After narrowing to a byte, an index of 4 or more
    // falls back to set 0.
    vs.coordIndex = uint8_t(tci & 0xFFFF) < 4 ? uint8_t(tci & 0xFFFF) : 0;
    // The high 16 bits select generation, and only an exact kCameraSpacePosition sets cameraSpace.
    vs.cameraSpace = (tci & 0xFFFF0000) == tci::kCameraSpacePosition;
    vs.transformCount = uint8_t(count);
  }
  // Get may return null. kDirtyKey then stays set, so the next draw builds the keys again, and
  // PrepareDraw skips this one.
  program_ = shaders_->Get(vk, vertexProgram_.get(), fk, pixelProgram_.get());
  programForPoints_ = points;
  if (program_) dirty_ &= ~kDirtyKey;
  return program_;
}

// Each LinkedProgram records the device version of every uniform group it last received. A group
// is sent only when its version has moved, so switching between programs resends only what changed
// since that program last ran. Must run while lp is the bound program, since glUniform writes to
// the current program.
void Device::UploadUniforms(LinkedProgram& lp) {
  auto stale = [&](Group g) {
    // The version is recorded before sending because every caller of stale sends the group when it
    // returns true.
    if (lp.uploaded[g] == versions_[g]) return false;
    lp.uploaded[g] = versions_[g];
    ++stats_.uniformUploads;
    return true;
  };
  auto mat = [](int loc, const math::Matrix& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
  };
  auto color = [](int loc, const ColorValue& c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
  };
  const math::Matrix& view = transforms_[size_t(TransformType::View)];
  if (stale(kViewport)) {
    const float vw = float(renderTarget_->Width()), vh = float(renderTarget_->Height());
    // For a 640x480 target this sends (640, 480, 0.0015625, 0.00208). The point size travels in
    // the same group, so it is resent only when that group's version moves.
    if (lp.viewport >= 0) glUniform4f(lp.viewport, vw, vh, 1.0f / vw, 1.0f / vh);
    if (lp.pointSize >= 0)
      glUniform1f(lp.pointSize, BitsFloat(rs_[size_t(RenderState::PointSize)]));
  }
  if (stale(kTransforms)) {
    // World is multiplied by view in that order, so vertices are row vectors, as in Direct3D.
    const math::Matrix wv = transforms_[size_t(TransformType::World)] * view;
    mat(lp.worldView, wv);
    mat(lp.proj, transforms_[size_t(TransformType::Projection)]);
    // The inverse transpose keeps normals perpendicular to surfaces under non-uniform scaling.
    if (lp.normalMat >= 0) mat(lp.normalMat, math::Transpose(math::Inverse(wv)));
    if (lp.texMat >= 0) {
      // The four texture matrices go up as one array of four mat4s, 16 floats or 64 bytes each.
      float m[4 * 16];
      for (int i = 0; i < 4; ++i)
        std::memcpy(m + 16 * i, transforms_[size_t(TextureTransform(i))].data(), 64);
      glUniformMatrix4fv(lp.texMat, 4, GL_FALSE, m);
    }
  }
  if (stale(kLighting)) {
    if (lp.lightDir >= 0) {
      // Only the view matrix is applied, because the direction is already in world space. This
      // puts it in the same eye space as positions transformed by worldView.
      math::Vec3 d = math::TransformNormal(
          {light_.direction[0], light_.direction[1], light_.direction[2]}, view);
      glUniform3f(lp.lightDir, d.x, d.y, d.z);
    }
    // A disabled light sends zero colours, so its terms vanish while the material and global
    // ambient terms still apply.
    const ColorValue off{};
    color(lp.lightDiffuse, lightEnabled_ ? light_.diffuse : off);
    color(lp.lightSpecular, lightEnabled_ ? light_.specular : off);
    color(lp.lightAmbient, lightEnabled_ ? light_.ambient : off);
    color(lp.matDiffuse, material_.diffuse);
    color(lp.matAmbient, material_.ambient);
    color(lp.matSpecular, material_.specular);
    color(lp.matEmissive, material_.emissive);
    if (lp.matPower >= 0) glUniform1f(lp.matPower, material_.power);
    color(lp.ambient, ToColorValue(rs_[size_t(RenderState::Ambient)]));
  }
  if (stale(kStageValues)) {
    color(lp.tfactor, ToColorValue(rs_[size_t(RenderState::TextureFactor)]));
    if (lp.bumpMat >= 0 || lp.bumpLum >= 0) {
      // Both arrays hold four stages, matching the count of 4 in the uploads below. Stage values
      // are stored as float bits in the uint32 state, and BitsFloat reads them back.
      float bm[16], bl[8];
      for (int i = 0; i < kMaxStages; ++i) {
        const auto& t = tss_[size_t(i)];
        bm[i * 4 + 0] = BitsFloat(t[size_t(StageState::BumpEnvMat00)]);
        bm[i * 4 + 1] = BitsFloat(t[size_t(StageState::BumpEnvMat01)]);
        bm[i * 4 + 2] = BitsFloat(t[size_t(StageState::BumpEnvMat10)]);
        bm[i * 4 + 3] = BitsFloat(t[size_t(StageState::BumpEnvMat11)]);
        bl[i * 2 + 0] = BitsFloat(t[size_t(StageState::BumpEnvLScale)]);
        bl[i * 2 + 1] = BitsFloat(t[size_t(StageState::BumpEnvLOffset)]);
      }
      if (lp.bumpMat >= 0) glUniform4fv(lp.bumpMat, 4, bm);
      if (lp.bumpLum >= 0) glUniform2fv(lp.bumpLum, 4, bl);
    }
  }
  // The location test comes first, so a program without the array does not record the version and
  // still gets it once it declares the array. Each constant register is one vec4.
  if (lp.vsConst >= 0 && stale(kVsConst))
    glUniform4fv(lp.vsConst, vertexProgram_->Interface().constantRegisters, vsConst_.data());
  if (lp.psConst >= 0 && stale(kPsConst))
    glUniform4fv(lp.psConst, pixelProgram_->Interface().constantRegisters, psConst_.data());
  // Sends a program's named uniform values when its valuesVersion_ differs from the version this
  // linked program last received.
  auto named = [&](const Program* prog, const std::vector<int>& locations, uint64_t& sent) {
    if (!prog || sent == prog->valuesVersion_) return;
    sent = prog->valuesVersion_;
    ++stats_.uniformUploads;
    const auto& uniforms = prog->Interface().uniforms;
    for (size_t i = 0; i < uniforms.size() && i < locations.size(); ++i) {
      const ProgramUniform& u = uniforms[i];
      const std::vector<float>& v = prog->values_[i];
      const int loc = locations[i];
      // Per-element size comes from the enum value plus one, except for Mat4. n keeps both to the
      // declared count and to whole elements stored. For example, a Vec3 array of count 4 holding
      // 7 floats gives per 3 and n 2. An empty value sends nothing.
      const int per = u.type == ProgramUniform::Type::Mat4 ? 16 : int(u.type) + 1;
      const int n = std::min<int>(u.count, int(v.size()) / per);
      if (loc < 0 || n <= 0) continue;
      switch (u.type) {
        case ProgramUniform::Type::Float: glUniform1fv(loc, n, v.data()); break;
        case ProgramUniform::Type::Vec2: glUniform2fv(loc, n, v.data()); break;
        case ProgramUniform::Type::Vec3: glUniform3fv(loc, n, v.data()); break;
        case ProgramUniform::Type::Vec4: glUniform4fv(loc, n, v.data()); break;
        case ProgramUniform::Type::Mat4: glUniformMatrix4fv(loc, n, GL_FALSE, v.data()); break;
      }
    }
  };
  named(vertexProgram_.get(), lp.vsNamed, lp.vsValues);
  named(pixelProgram_.get(), lp.psNamed, lp.psValues);
}

// Stage i samples texture unit i. A null texture binds 0 to the unit. Afterwards the active unit
// is whichever unit changed last, or is untouched if none changed.
void Device::BindTextures() {
  for (int i = 0; i < kMaxStages; ++i) {
    const TexturePtr& want = textures_[size_t(i)];
    if (gl_.textures[i] == want) continue;
    glActiveTexture(GL_TEXTURE0 + GLenum(i));
    glBindTexture(GL_TEXTURE_2D, want ? want->GlName() : 0);
    gl_.textures[i] = want;
    ++stats_.textureBinds;
  }
  dirty_ &= ~kDirtyTextures;
}

// Rewrites only the sampler objects whose stage bit is set in dirtySamplers_, then clears all
// bits.
void Device::ApplySamplers() {
  for (int i = 0; i < kMaxStages; ++i) {
    if (!(dirtySamplers_ & (1u << i))) continue;
    const auto& s = ss_[size_t(i)];
    const GLuint name = samplers_[i];
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GlAddress(s[size_t(SamplerState::AddressU)]));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GlAddress(s[size_t(SamplerState::AddressV)]));
    const bool magLinear = TexFilter(s[size_t(SamplerState::MagFilter)]) >= TexFilter::Linear;
    const bool minLinear = TexFilter(s[size_t(SamplerState::MinFilter)]) >= TexFilter::Linear;
    const TexFilter mip = TexFilter(s[size_t(SamplerState::MipFilter)]);
    // The mip filter picks the minification family. None means no mipmaps, Point means the nearest
    // level, and anything else blends levels. For example, min Linear with mip Point gives
    // GL_LINEAR_MIPMAP_NEAREST.
    const GLint minf =
        mip == TexFilter::None    ? (minLinear ? GL_LINEAR : GL_NEAREST)
        : mip == TexFilter::Point ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                  : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, minf);
  }
  dirtySamplers_ = 0;
}

// Compares each render state with its mirror in gl_, sends only the differences and counts each
// one. Clear and BindTargets mark raster state dirty when they open masks or turn off scissor, and
// this call puts them back.
void Device::ApplyRaster() {
  auto change = [&] { ++stats_.rasterChanges; };
  const bool blend = rs_[size_t(RenderState::AlphaBlendEnable)] != 0;
  if (blend != gl_.blend) {
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    gl_.blend = blend;
    change();
  }
  const uint32_t src = rs_[size_t(RenderState::SrcBlend)], dest = rs_[size_t(RenderState::DestBlend)];
  // The blend function is synced only while blending is on. Changes made while it is off reach GL
  // when blending is enabled, because the mirror keeps the old pair.
  if (blend && (src != gl_.srcBlend || dest != gl_.destBlend)) {
    glBlendFunc(GlBlend(src), GlBlend(dest));
    gl_.srcBlend = src;
    gl_.destBlend = dest;
    change();
  }
  // Bits 0 to 3 are red, green, blue and alpha. For example, 0x7 writes colour but not alpha.
  const uint32_t cw = rs_[size_t(RenderState::ColorWriteEnable)] & 0xF;
  if (cw != gl_.colorMask) {
    glColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1);
    gl_.colorMask = cw;
    change();
  }
  // Depth testing needs a depth-stencil surface as well as ZEnable, matching needDepth in
  // PrepareDraw.
  const bool depthTest = depthStencil_ && rs_[size_t(RenderState::ZEnable)];
  if (depthTest != gl_.depthTest) {
    depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    gl_.depthTest = depthTest;
    change();
  }
  // With the test off, GL writes no depth, so the function and write mask are left until the test
  // is next enabled.
  if (depthTest) {
    const uint32_t func = rs_[size_t(RenderState::ZFunc)];
    if (func != gl_.depthFunc) {
      glDepthFunc(GlCompare(func));
      gl_.depthFunc = func;
      change();
    }
    const bool write = rs_[size_t(RenderState::ZWriteEnable)] != 0;
    if (write != gl_.depthMask) {
      glDepthMask(write ? GL_TRUE : GL_FALSE);
      gl_.depthMask = write;
      change();
    }
  }
  // Direct3D's clockwise on screen is GL's counter-clockwise here, since GL's y runs along
  // Direct3D's rows (front faces are CCW in GL terms).
  const uint32_t cull = rs_[size_t(RenderState::CullMode)];
  if (cull != gl_.cull) {
    switch (Cull(cull)) {
      case Cull::CCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
      case Cull::CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
      // CullMode values other than CCW and CW disable culling.
      default: glDisable(GL_CULL_FACE); break;
    }
    gl_.cull = cull;
    change();
  }
  const bool scissor = rs_[size_t(RenderState::ScissorTestEnable)] != 0;
  if (scissor != gl_.scissor) {
    scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    gl_.scissor = scissor;
    change();
  }
  // Rows are stored top first, so Direct3D's rectangle is GL's as it stands.
  if (scissor && !(scissor_ == gl_.scissorRect)) {
    // A rectangle with right before left or bottom before top has its size clamped to 0, since
    // glScissor rejects negative sizes.
    glScissor(scissor_.left, scissor_.top, std::max(0, scissor_.Width()),
              std::max(0, scissor_.Height()));
    gl_.scissorRect = scissor_;
    change();
  }
  dirty_ &= ~kDirtyRaster;
}

// Points attribute locations 0 to 7 at the vertex data: position, normal, diffuse, specular and
// four texture coordinate sets, in that fixed order. Draws from user memory copy the vertices into
// upBuffer_ each time. Buffer draws use stream 0 at streamOffset_.
bool Device::BindVertexInput(const uint8_t* upData, uint32_t upStride, uint32_t vertexCount) {
  uint32_t stride = upData ? upStride : streamStride_;
  // A stride of 0, from the caller or from the stream, falls back to the layout's vertex size.
  if (stride == 0) stride = layout_.size;
  const Buffer* source = upData ? nullptr : stream_.get();
  if (!upData && !source) {
    ReportOnce("draw skipped", "no vertex buffer on stream 0");
    return false;
  }
  if (upData) {
    glBindBuffer(GL_ARRAY_BUFFER, upBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(vertexCount) * stride), upData, GL_STREAM_DRAW);
  }
  const size_t base = upData ? 0 : streamOffset_;
  // For user memory source is null and base is 0. A cache hit is still correct because the
  // pointers already name upBuffer_, which was just refilled.
  if (gl_.attribsValid && gl_.arrayBuffer == source && gl_.attribs == layout_ &&
      gl_.attribStride == stride && gl_.attribBase == base) {
    dirty_ &= ~kDirtyVertices;
    return true;
  }
  if (!upData) glBindBuffer(GL_ARRAY_BUFFER, source->GlName());
  const Attr* attrs[8] = {&layout_.pos,    &layout_.normal, &layout_.diffuse, &layout_.specular,
                          &layout_.tex[0], &layout_.tex[1], &layout_.tex[2],  &layout_.tex[3]};
  for (GLuint loc = 0; loc < 8; ++loc) {
    const Attr& a = *attrs[loc];
    if (a.offset < 0) {
      // A missing attribute reads the constant (0, 0, 0, 1), so a shader that uses it sees defined
      // values, for example opaque black for a missing diffuse.
      glDisableVertexAttribArray(loc);
      glVertexAttrib4f(loc, 0, 0, 0, 1);
      continue;
    }
    glEnableVertexAttribArray(loc);
    // With a buffer bound, the pointer is a byte offset. A stream offset of 256 and a normal at
    // offset 12 give 268.
    const void* ptr = reinterpret_cast<const void*>(base + size_t(a.offset));
    // A size of GL_BGRA with normalised unsigned bytes reads packed BGRA colours and hands them to
    // the shader as RGBA.
    if (a.bgra)
      glVertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), ptr);
    else
      glVertexAttribPointer(loc, a.comps, GL_FLOAT, GL_FALSE, GLsizei(stride), ptr);
  }
  gl_.arrayBuffer = source;
  gl_.arrayBufferRef = upData ? nullptr : stream_;  // held: its address stays unique meanwhile
  gl_.attribs = layout_;
  gl_.attribStride = stride;
  gl_.attribBase = base;
  gl_.attribsValid = true;
  ++stats_.vertexSetups;
  dirty_ &= ~kDirtyVertices;
  return true;
}

// The order matters. Targets come first, since a fresh depth clear changes raster state. The
// program is bound before uniforms, since glUniform writes to the bound program. Textures,
// samplers and raster state follow, and vertex input comes last. Returns false when the draw must
// be skipped.
bool Device::PrepareDraw(PrimitiveType type, const uint8_t* upData, uint32_t upStride,
                         uint32_t vertexCount) {
  const bool needDepth = depthStencil_ && rs_[size_t(RenderState::ZEnable)];
  BindTargets(needDepth);
  if (layout_.pos.offset < 0) {
    ReportOnce("draw skipped", "the vertex layout has no position");
    return false;
  }
  LinkedProgram* lp = CurrentProgram(type);
  if (!lp) return false;
  if (gl_.program != lp->program) {
    glUseProgram(lp->program);
    gl_.program = lp->program;
    ++stats_.programBinds;
  }
  UploadUniforms(*lp);
  if (dirty_ & kDirtyTextures) BindTextures();
  if (dirtySamplers_) ApplySamplers();
  if (dirty_ & kDirtyRaster) ApplyRaster();
  return BindVertexInput(upData, upStride, vertexCount);
}

Result Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  uint32_t n = VertexCount(type, primitiveCount);
  // Zero vertices, for example a zero primitive count, returns Ok without binding anything.
  if (n == 0) return Result::Ok;
  if (!PrepareDraw(type, nullptr, 0, n)) return Result::InvalidCall;
  glDrawArrays(GlPrimitive(type), GLint(startVertex), GLsizei(n));
  ++stats_.draws;
  return Result::Ok;
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t /*minIndex*/,
                                    uint32_t /*numVertices*/, uint32_t startIndex,
                                    uint32_t primitiveCount) {
  uint32_t n = VertexCount(type, primitiveCount);
  if (n == 0) return Result::Ok;
  // Indices are 16-bit, so startIndex 10 with 6 vertices needs 32 bytes of index buffer.
  if (!indices_ || (size_t(startIndex) + n) * 2 > indices_->Size()) {
    ReportOnce("draw skipped", "indices outside the index buffer");
    return Result::InvalidCall;
  }
  if (!PrepareDraw(type, nullptr, 0, n)) return Result::InvalidCall;
  if (gl_.elementBuffer != indices_) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->GlName());
    gl_.elementBuffer = indices_;
  }
  // The last pointer argument is a byte offset into the element buffer, and baseVertex is added to
  // every index read.
  glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(n), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(size_t(startIndex) * 2), baseVertex);
  ++stats_.draws;
  return Result::Ok;
}

Result Device::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) {
  uint32_t n = VertexCount(type, primitiveCount);
  // Like Direct3D, drawing from user memory leaves stream 0 unset.
  if (stream_) {
    stream_.reset();
    dirty_ |= kDirtyVertices;
  }
  if (n == 0 || !vertices) return Result::Ok;
  if (!PrepareDraw(type, static_cast<const uint8_t*>(vertices), stride, n))
    return Result::InvalidCall;
  glDrawArrays(GlPrimitive(type), 0, GLsizei(n));
  ++stats_.draws;
  return Result::Ok;
}

// Copies colour from a surface's texture level into dest's level through the read and draw
// framebuffers. A null dest writes to framebuffer 0. With flip set, the destination rows are
// swapped, mirroring the copy vertically.
void Device::Blit(const SurfacePtr& source, const Rect& from, const Texture* dest,
                  uint32_t destLevel, const Rect& to, bool flip, TexFilter filter) {
  ctx_->MakeCurrent();
  // Blits keep to the scissor rectangle in GL; ours never do.
  if (gl_.scissor) {
    glDisable(GL_SCISSOR_TEST);
    gl_.scissor = false;
    dirty_ |= kDirtyRaster;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         source->GetTexture()->GlName(), GLint(source->Level()));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dest ? drawFbo_ : 0);
  if (dest)
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           dest->GlName(), GLint(destLevel));
  // Filters from Linear upward blend, and lower ones take the nearest texel.
  glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left,
                    flip ? to.bottom : to.top, to.right, flip ? to.top : to.bottom,
                    GL_COLOR_BUFFER_BIT, filter >= TexFilter::Linear ? GL_LINEAR : GL_NEAREST);
  // Both attachments are removed afterwards, so the blit framebuffers hold no textures between
  // copies.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  if (dest) glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  // Binding GL_READ_FRAMEBUFFER and GL_DRAW_FRAMEBUFFER moved the binding that BindTargets
  // mirrors, so the mirror is set to a name that never matches.
  gl_.framebuffer = ~0u;  // both bindings moved: the next target binding sends them again
  ++stats_.copies;
}

Result Device::StretchRect(const SurfacePtr& source, const Rect* sourceRect, const SurfacePtr& dest,
                           const Rect* destRect, TexFilter filter) {
  // Both surfaces need textures, and the destination texture must have render-target usage.
  // Otherwise the call fails before any GL work.
  if (!source || !dest || !source->GetTexture() || !dest->GetTexture() ||
      !(dest->GetTexture()->Usage() & usage::kRenderTarget))
    return Result::InvalidCall;
  const Rect wholeSource{0, 0, int32_t(source->Width()), int32_t(source->Height())};
  const Rect wholeDest{0, 0, int32_t(dest->Width()), int32_t(dest->Height())};
  const Rect from = sourceRect ? *sourceRect : wholeSource;
  const Rect to = destRect ? *destRect : wholeDest;
  // A rectangle must be non-empty and lie within the surface. For a 256x256 source, {0, 0, 300,
  // 10} fails. Differing sizes stretch, and this path never flips.
  auto inside = [](const Rect& r, const Rect& bounds) {
    return !r.Empty() && r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
           r.bottom <= bounds.bottom;
  };
  if (!inside(from, wholeSource) || !inside(to, wholeDest)) return Result::InvalidCall;
  Blit(source, from, dest->GetTexture().get(), dest->Level(), to, false, filter);
  return Result::Ok;
}

}  // namespace gfx
