// Our GLSL program pairs, the contents of "obj.pak": vertex programs ("*.wvu")
// and pixel programs ("*.wpu"). The render device puts its prelude before each
// (attribute locations, the registers vc[256] and pc[256], shared varyings,
// kv_emit and kv_output).
//
// Register meanings (four floats each; "x" is the first):
//   vertex 0-3 world matrix (transposed: register i is column i), 8-11 projection
//   (register i is row i), 12-15 inverse world (register i is row i), 20+n..36+n
//   light n position, direction, colour, spot and distance attenuation, 40+n..56+n
//   channel n material source, ambient source, diffuse, lighting enable,
//   attenuation function, 66/67 material colours, 68 ambient, 70+4n..73+4n light
//   masks, 140.x texture-coordinate kind + 0.5 (0.5: from the model-space
//   position, 1.5: from the model-space normal, through texture matrix 0; any
//   other value, 0.0 when never loaded among them: the stored coordinates),
//   155.x texturing (2: a second texture-coordinate set from the model-space
//   normal through texture matrix 1), 160-163 texture matrix 0 (transposed),
//   164-167 texture matrix 1.
//   pixel 0.x combine selector (0 textured, 4 untextured models, 5 untextured
//   vertex-colour polygons; in the model programs 7 textured, plus the stage-2
//   texture at the second set when texturing is 2), 50 fog mode/start/end, 51 fog colour, 70 colour tint,
//   100-103 world matrix.
#pragma once
#include <cstddef>
#include <string>

struct ShaderSourceFile {
    const char* member;  // member name in the pak, "obj/..."
    const char* text;
};

extern const ShaderSourceFile kShaderSourceFiles[];
extern const size_t kShaderSourceFileCount;

// The pixel programs with the near point lights ("*_s*.wpu") add five light
// textures. For a draw with only the first n (0-4) lights on, the program made
// by PointLightVariantText(member, n) gives the same pixels without the lookups
// of the lights that are off; with another n, or another member, it is empty.
constexpr int kPointLightProgramLights = 5;
bool IsPointLightProgram(const char* member);
std::string PointLightVariantText(const char* member, int lights);
