// Writes seed inputs for the fuzz targets into DIR/<target>/: small valid files of every form
// each reader takes, made here, plus the built-in scene's own small files.
#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/sample_document.h"
#include "../gfx/test_images.h"
#include "../gfx/x_files.h"
#include "platform/image/dds.h"

namespace fs = std::filesystem;

namespace {

// Creates any missing folders first. A failed open or write leaves the stream failed and throws,
// which main reports with exit code 1.
void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Overwriting lets the tool run again over the same DIR. A missing source throws a filesystem
// error, which main also catches.
void Copy(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Progressive or grayscale JPEGs, which the gradient encoder of the tests does not make.
std::vector<uint8_t> TurboJpeg(int w, int h, bool gray, bool progressive) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  // A byte pattern cut to eight bits, so the picture is not flat: for example, byte 7 is 259,
  // stored as 3.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37);
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
  int ok = tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &jpeg, &size,
                       gray ? TJSAMP_GRAY : TJSAMP_444, 80, flags);
  std::vector<uint8_t> out;
  // A failed compression gives an empty vector, which Write still stores as an empty seed file.
  if (ok == 0) out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

gfx::Image Flat(gfx::Format f, uint32_t w, uint32_t h, size_t bytes) {
  gfx::Image img;
  img.format = f;
  img.width = w;
  img.height = h;
  // The caller gives the byte count, which must equal the level size for the format and extent;
  // every byte is 0x5A.
  img.levels.push_back(std::vector<uint8_t>(bytes, 0x5A));
  return img;
}

// Frames with transforms, normals by face, texture coordinates and a material list.
const char* kFramedMesh = R"(xof 0303txt 0032
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
Header { 1; 0; 1; }
Material Red { 1.0;0.0;0.0;1.0;; 8.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; TextureFilename { "red.png"; } }
Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 2.0,0.0,0.0,1.0;; }
 Frame Child {
  FrameTransformMatrix { 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
  Mesh Quad {
   4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
   2; 3;0,1,2;, 4;0,2,3,1;;
   MeshNormals { 2; 0.0;0.0;-1.0;, 0.0;0.0;1.0;; 2; 3;0,0,0;, 4;1,1,1,1;; }
   MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
   MeshMaterialList { 2; 2; 1, 0;; { Red } Material { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
  }
 }
}
AnimationSet { Animation { { Root } AnimationKey { 0; 1; 0; 4; 1.0, 0.0, 0.0, 0.0;;; } } }
)";

// Covers each parameter kind the reader takes (texture, scalar, array, matrix), a sampler bound to
// the texture parameter, and render states given both by name and by number. It also has a second
// technique with a pixel program only.
const char* kEffect = R"({
  "format": "sceneporter-effect", "version": 1,
  "parameters": [
    {"name": "Background", "type": "texture"},
    {"name": "multiplier", "type": "float", "default": [1.0]},
    {"name": "offsets", "type": "float2", "count": 3, "default": [0, 1, 2]},
    {"name": "world", "type": "float4x4"}
  ],
  "samplers": [{"name": "BackGroundSampler", "texture": "Background", "minFilter": "linear",
                "magFilter": "point", "mipFilter": "none", "addressU": "clamp", "addressV": "wrap"}],
  "techniques": [
    {"name": "Main", "passes": [{
      "states": {"AlphaBlendEnable": true, "SrcBlend": "SrcAlpha", "DestBlend": 6, "ZEnable": false},
      "vertexShader": "void vs_main() { oPos = world * vec4(a_position, 1.0); oT0 = a_tex0; }",
      "pixelShader": "void ps_main() { oC0 = texture(BackGroundSampler, iT0.xy + offsets[1]) * multiplier; }"}]},
    {"name": "Plain", "passes": [{"pixelShader": "void ps_main() { oC0 = iD0; }"}]}
  ]
})";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  // SP_SOURCE_DIR is not defined here and comes from the build; the module's own small files are
  // copied from the source tree.
  const fs::path module = fs::path(SP_SOURCE_DIR) / "assets/modules/common_res.dll";
  try {
    const fs::path pictures = dir / "picture";
    auto rgba = [](int x, int y) {
      // At these sizes no channel wraps: the largest values are x*40 = 160 and y*60 = 180, and
      // alpha runs down from 255 as x*y grows.
      return std::array<uint8_t, 4>{uint8_t(x * 40), uint8_t(y * 60), 90, uint8_t(255 - x * y)};
    };
    Write(pictures / "rgb.png", test::EncodePng(5, 3, 3, rgba));
    Write(pictures / "rgba.png", test::EncodePng(4, 4, 4, rgba));
    Write(pictures / "gradient.jpg", test::EncodeJpeg(24, 16));
    // 17 x 9 is not a whole number of 8 x 8 blocks, so the decoder meets partial blocks at the
    // edges.
    Write(pictures / "progressive.jpg", TurboJpeg(17, 9, false, true));
    Write(pictures / "gray.jpg", TurboJpeg(8, 8, true, false));
    // The byte counts follow the block sizes. 8 x 4 is 2 x 1 DXT1 blocks of 8 bytes, giving 16; 5
    // x 5 rounds up to 2 x 2 DXT5 blocks of 16 bytes, giving 64.
    Write(pictures / "dxt1.dds", gfx::EncodeDds(Flat(gfx::Format::DXT1, 8, 4, 16)));
    Write(pictures / "dxt5.dds", gfx::EncodeDds(Flat(gfx::Format::DXT5, 5, 5, 64)));
    gfx::Image mips = Flat(gfx::Format::A8R8G8B8, 4, 2, 32);
    // A full mip chain for 4 x 2 at 4 bytes a texel: 32 bytes, then 2 x 1 = 8 bytes, then 1 x 1 =
    // 4 bytes.
    mips.levels.push_back(std::vector<uint8_t>(8, 1));
    mips.levels.push_back(std::vector<uint8_t>(4, 2));
    Write(pictures / "mips.dds", gfx::EncodeDds(mips));
    // At two bytes a texel, 3 x 2 gives 12.
    Write(pictures / "v8u8.dds", gfx::EncodeDds(Flat(gfx::Format::V8U8, 3, 2, 12)));
    Copy(module / "DDS/6.bmp", pictures / "6.bmp");
    Copy(module / "DDS/17.tga", pictures / "17.tga");

    const fs::path meshes = dir / "x_mesh";
    Write(meshes / "cube_text.x", test::Bytes(test::CubeText()));
    Write(meshes / "cube_binary.x", test::CubeBinary());
    // The same binary cube appears once plain and once packed, so the reader meets both forms.
    Write(meshes / "cube_bzip.x", test::Mszip(test::CubeBinary(), 96));
    Write(meshes / "tetra_compressed.x", test::Compressed(test::TetraText()));
    Write(meshes / "framed.x", test::Bytes(kFramedMesh));
    Copy(module / "DDS/68.x", meshes / "68.x");

    const fs::path effects = dir / "effect";
    Write(effects / "seed.fx", test::Bytes(kEffect));
    Copy(module / "RCDATA/77.fx", effects / "77.fx");

    Write(dir / "settings" / "valid.ini",
          test::Bytes("[Scenewright]\nShow dialog=0\n\"Stretch\"=0\n\"Mute\"=1\n"
                      "\"Sound Volume\"=35\n\"Sleep time\"=2\n"));

    Write(dir / "load" / "all_classes.scene", testutil::SampleDocumentBytes());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
