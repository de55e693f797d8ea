#include "port/shaders/shader_sources.h"

#include <cstring>
#include <string>

namespace {

#define KV_GLSL(...) #__VA_ARGS__ "\n"

// ---------------------------------------------------------------- vertex parts

const char kVertexCommon[] = KV_GLSL(
vec4 kv_rows(vec4 p, int r) { return vec4(dot(vc[r], p), dot(vc[r + 1], p), dot(vc[r + 2], p), dot(vc[r + 3], p)); }
vec4 kv_world(vec4 p) { return kv_rows(p, 0); }
vec4 kv_project(vec4 w) { return kv_rows(w, 8); }
vec3 kv_world_normal(vec3 n) { return vec3(dot(vc[12].xyz, n), dot(vc[13].xyz, n), dot(vc[14].xyz, n)); }
vec4 kv_texcoord(vec4 uv) {
    if (vc[160] == vec4(0.0) && vc[161] == vec4(0.0)) return vec4(uv.xy, 0.0, 1.0);
    return kv_rows(vec4(uv.xy, 1.0, 1.0), 160);
}
vec4 kv_texgen(vec4 uv, vec3 p, vec3 n) {
    float kind = vc[140].x;
    if (kind > 0.25 && kind < 1.0) return kv_rows(vec4(p, 1.0), 160);
    if (kind > 1.25 && kind < 2.0) return kv_rows(vec4(n, 1.0), 160);
    return kv_texcoord(uv);
}
);

// Console-style lighting of one channel: material times (ambient + lights).
// A light's distance term that is not positive (a light farther than its
// coefficients reach, as the stage light's directional form is) gives no
// light: dividing by a floor there would turn a faint light into a glaring one.
const char kVertexLighting[] = KV_GLSL(
vec4 kv_channel(int ch, vec3 wpos, vec3 n, vec4 vcolor) {
    vec4 material = vc[40 + ch].x > 0.5 ? vc[66 + (ch & 1)] : vcolor;
    if (vc[52 + ch].x < 0.5) return material;
    vec4 light = vc[44 + ch].x > 0.5 ? vc[68] : vcolor;
    for (int i = 0; i < 4; ++i) {
        if (vc[70 + 4 * ch + i].x < 0.5) continue;
        vec3 toLight = vc[20 + i].xyz - wpos;
        float d = length(toLight);
        vec3 l = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);
        float diffuse = vc[48 + ch].x > 0.5 ? max(dot(n, l), 0.0) : 1.0;
        float atten = 1.0;
        if (vc[56 + ch].x > 0.25 && vc[56 + ch].x < 0.75) {
            float c = dot(-l, normalize(vc[24 + i].xyz + vec3(1e-8)));
            float spot = vc[32 + i].x + vc[32 + i].y * c + vc[32 + i].z * c * c;
            float dist = vc[36 + i].x + vc[36 + i].y * d + vc[36 + i].z * d * d;
            atten = dist > 0.0 ? max(spot, 0.0) / max(dist, 1e-4) : 0.0;
        }
        light += vc[28 + i] * diffuse * atten;
    }
    return material * clamp(light, 0.0, 1.0);
}
);

const char kVantuUIVS[] = KV_GLSL(
void main() {
    kv_emit(kv_project(kv_world(vec4(a_position.xyz, 1.0))));
    v_color0 = a_color0;
    v_tex0 = a_texcoord0;
}
);

const char kVantuVS[] = KV_GLSL(
void main() {
    vec4 w = kv_world(vec4(a_position.xyz, 1.0));
    kv_emit(kv_project(w));
    vec3 n = normalize(kv_world_normal(a_normal.xyz) + vec3(0.0, 0.0, 1e-8));
    vec4 rgb = kv_channel(0, w.xyz, n, a_color0);
    vec4 alpha = kv_channel(2, w.xyz, n, a_color0);
    v_color0 = vec4(rgb.rgb, alpha.a);
    v_tex0 = kv_texgen(a_texcoord0, a_position.xyz, a_normal.xyz);
    v_extra0 = vec4(-w.z, vc[155].x, 0.0, 0.0);
    v_extra1 = vec4(a_position.xyz, 1.0);
    v_tex1 = vc[155].x > 1.5 ? kv_rows(vec4(a_normal.xyz, 1.0), 164) : vec4(0.0);
}
);

const char kVantuVSNoLighting[] = KV_GLSL(
void main() {
    vec4 w = kv_world(vec4(a_position.xyz, 1.0));
    kv_emit(kv_project(w));
    v_color0 = vc[40].x > 0.5 ? vc[66] : a_color0;
    v_tex0 = kv_texgen(a_texcoord0, a_position.xyz, a_normal.xyz);
    v_extra0 = vec4(-w.z, vc[155].x, 0.0, 0.0);
}
);

const char kVantuVSKazrelGen[] = KV_GLSL(
void main() {
    vec4 w = kv_world(vec4(a_position.xyz, 1.0));
    kv_emit(kv_project(w));
    v_color0 = vc[66];
    v_tex0 = vec4(0.0);
    v_extra0 = vec4(-w.z, 0.0, 0.0, 0.0);
}
);

const char kVantuVSNormalUV[] = KV_GLSL(
void main() {
    vec4 w = kv_world(vec4(a_position.xyz, 1.0));
    kv_emit(kv_project(w));
    vec3 n = normalize(kv_world_normal(a_normal.xyz) + vec3(0.0, 0.0, 1e-8));
    v_color0 = vc[40].x > 0.5 ? vc[66] : a_color0;
    v_tex0 = kv_texcoord(vec4(n.xy * 0.5 + 0.5, 0.0, 1.0));
    v_extra0 = vec4(-w.z, 1.0, 0.0, 0.0);
}
);

// ---------------------------------------------------------------- pixel parts

const char kPixelCommon[] = KV_GLSL(
layout(binding = 0) uniform sampler2D kv_texture0;
layout(binding = 1) uniform sampler2D kv_palette;
vec4 kv_combine(vec4 texel, vec4 color) { return pc[0].x < 0.5 ? texel * color : color; }
// The model programs' selector 7: the texture by its coordinates or by the
// texture matrix; with texturing 2 the shine of stage 2 (at the coordinates of
// texture matrix 1, from the normals) is added on top.
layout(binding = 2) uniform sampler2D kv_texture1;
vec4 kv_combine_model(vec4 texel, vec4 color) {
    if (pc[0].x > 6.5 && pc[0].x < 7.5) {
        vec4 c = texel * color;
        if (v_extra0.y > 1.5) c.rgb = clamp(c.rgb + texture(kv_texture1, v_tex1.xy).rgb, 0.0, 1.0);
        return c;
    }
    return kv_combine(texel, color);
}
vec4 kv_tint(vec4 c) { return pc[70].w > 0.5 ? vec4(c.rgb * pc[70].rgb, c.a) : c; }
vec4 kv_fog(vec4 c) {
    if (pc[50].x < 0.5) return c;
    float range = pc[50].z - pc[50].y;
    float f = range != 0.0 ? clamp((pc[50].z - v_extra0.x) / range, 0.0, 1.0) : 1.0;
    return vec4(mix(pc[51].rgb, c.rgb, f), c.a);
}
// Near point lights: light i (pixel register 1 + i at 1.0) is a light texture
// at stage {5, 6, 7, 3, 4}[i] projected by texture matrix 1 + i from the
// position the vertex program was given; inside the texture its colour (times
// its alpha) is added. A matrix with a third row is a projector seen in
// perspective (the cast-shade view): its first two rows are divided by the
// third, and nothing falls behind it. Without one the first two rows are the
// position in the texture.
layout(binding = 5) uniform sampler2D kv_light0;
layout(binding = 6) uniform sampler2D kv_light1;
layout(binding = 7) uniform sampler2D kv_light2;
layout(binding = 3) uniform sampler2D kv_light3;
layout(binding = 4) uniform sampler2D kv_light4;
vec3 kv_light_at(sampler2D light, int i) {
    if (pc[1 + i].x < 0.5) return vec3(0.0);
    int r = 160 + 4 * (1 + i);
    vec2 st = vec2(dot(pc[r], v_extra1), dot(pc[r + 1], v_extra1));
    if (pc[r + 2] != vec4(0.0)) {
        float q = dot(pc[r + 2], v_extra1);
        if (q <= 0.0) return vec3(0.0);
        st /= q;
    }
    if (any(lessThan(st, vec2(0.0))) || any(greaterThan(st, vec2(1.0)))) return vec3(0.0);
    vec4 texel = texture(light, st);
    return pc[1 + i].x > 1.5 ? -(texel.rgb * texel.a) : texel.rgb * texel.a;
}
vec4 kv_palette_texel(vec2 uv) {
    float index = texture(kv_texture0, uv).r * 255.0;
    return texture(kv_palette, vec2((index + 0.5) / 256.0, 0.5));
}
);

// The sum of the near point lights. The program as stored adds all five; a
// variant made for the first n lights alone being on (n put before the text as
// KV_POINT_LIGHT_COUNT) leaves out the lookups of the others, which add nothing
// then: the sum, and the picture, are the same to the bit.
const char kPointLightSum[] = R"(#ifndef KV_POINT_LIGHT_COUNT
#define KV_POINT_LIGHT_COUNT 5
#endif
vec4 kv_point_lights(vec4 c) {
    vec3 sum = vec3(0.0);
#if KV_POINT_LIGHT_COUNT > 0
    sum = kv_light_at(kv_light0, 0);
#endif
#if KV_POINT_LIGHT_COUNT > 1
    sum = sum + kv_light_at(kv_light1, 1);
#endif
#if KV_POINT_LIGHT_COUNT > 2
    sum = sum + kv_light_at(kv_light2, 2);
#endif
#if KV_POINT_LIGHT_COUNT > 3
    sum = sum + kv_light_at(kv_light3, 3);
#endif
#if KV_POINT_LIGHT_COUNT > 4
    sum = sum + kv_light_at(kv_light4, 4);
#endif
    return vec4(clamp(c.rgb + sum, 0.0, 1.0), c.a);
}
)";

const char kVantuUIPS[] = KV_GLSL(
void main() { kv_output(kv_combine(texture(kv_texture0, v_tex0.xy), v_color0)); }
);

#define KV_MODEL_PS(name, texel, lights, fog)                                            \
    const char name[] = "void main() {\n"                                               \
                        "    vec4 c = kv_combine_model(" texel ", v_color0);\n"               \
                        "    c = kv_tint(c);\n" lights fog "    kv_output(c);\n"        \
                        "}\n";
#define KV_POINT_LIGHTS "    c = kv_point_lights(c);\n"
#define KV_FOG "    c = kv_fog(c);\n"

KV_MODEL_PS(kVantuPS, "texture(kv_texture0, v_tex0.xy)", "", "")
KV_MODEL_PS(kVantuPS_s, "texture(kv_texture0, v_tex0.xy)", KV_POINT_LIGHTS, "")
KV_MODEL_PS(kVantuPS_f, "texture(kv_texture0, v_tex0.xy)", "", KV_FOG)
KV_MODEL_PS(kVantuPS_s_f, "texture(kv_texture0, v_tex0.xy)", KV_POINT_LIGHTS, KV_FOG)
KV_MODEL_PS(kVantuPS_p, "kv_palette_texel(v_tex0.xy)", "", "")
KV_MODEL_PS(kVantuPS_s_p, "kv_palette_texel(v_tex0.xy)", KV_POINT_LIGHTS, "")
KV_MODEL_PS(kVantuPS_f_p, "kv_palette_texel(v_tex0.xy)", "", KV_FOG)
KV_MODEL_PS(kVantuPS_s_f_p, "kv_palette_texel(v_tex0.xy)", KV_POINT_LIGHTS, KV_FOG)

const char kVantuPSSimple[] = KV_GLSL(
void main() { kv_output(kv_tint(kv_combine(texture(kv_texture0, v_tex0.xy), v_color0))); }
);

const char kVantuPSSmoke[] = KV_GLSL(
void main() {
    vec4 t = texture(kv_texture0, v_tex0.xy);
    kv_output(vec4(v_color0.rgb, v_color0.a * (pc[0].x < 0.5 ? t.a : 1.0)));
}
);

const char kVantuPSKazrelGen[] = KV_GLSL(
void main() { kv_output(v_color0); }
);

const char kVantuPSca[] = KV_GLSL(
void main() { kv_output(kv_tint(texture(kv_texture0, v_tex0.xy) * v_color0)); }
);

// Each program is its shared parts followed by its main.
std::string VertexProgram(const char* body) { return std::string(kVertexCommon) + kVertexLighting + body; }
std::string PixelProgram(const char* body) { return std::string(kPixelCommon) + kPointLightSum + body; }

const std::string& Text(int i) {
    static const std::string texts[] = {
        VertexProgram(kVantuUIVS), VertexProgram(kVantuVS), VertexProgram(kVantuVSNoLighting),
        VertexProgram(kVantuVSKazrelGen), VertexProgram(kVantuVSNormalUV),
        PixelProgram(kVantuUIPS), PixelProgram(kVantuPS), PixelProgram(kVantuPS_s), PixelProgram(kVantuPS_f),
        PixelProgram(kVantuPS_s_f), PixelProgram(kVantuPS_p), PixelProgram(kVantuPS_s_p), PixelProgram(kVantuPS_f_p),
        PixelProgram(kVantuPS_s_f_p), PixelProgram(kVantuPSSimple), PixelProgram(kVantuPSSmoke),
        PixelProgram(kVantuPSKazrelGen), PixelProgram(kVantuPSca)};
    return texts[i];
}
}  // namespace

const ShaderSourceFile kShaderSourceFiles[] = {
    {"obj/VantuUIVS.wvu", Text(0).c_str()},          {"obj/VantuVS.wvu", Text(1).c_str()},
    {"obj/VantuVS_NoLighting.wvu", Text(2).c_str()}, {"obj/VantuVS_KazrelGen.wvu", Text(3).c_str()},
    {"obj/VantuVS_NormalUV.wvu", Text(4).c_str()},   {"obj/VantuUIPS.wpu", Text(5).c_str()},
    {"obj/VantuPS.wpu", Text(6).c_str()},            {"obj/VantuPS_s.wpu", Text(7).c_str()},
    {"obj/VantuPS_f.wpu", Text(8).c_str()},          {"obj/VantuPS_s_f.wpu", Text(9).c_str()},
    {"obj/VantuPS_p.wpu", Text(10).c_str()},         {"obj/VantuPS_s_p.wpu", Text(11).c_str()},
    {"obj/VantuPS_f_p.wpu", Text(12).c_str()},       {"obj/VantuPS_s_f_p.wpu", Text(13).c_str()},
    {"obj/VantuPS_Simple.wpu", Text(14).c_str()},    {"obj/VantuPS_Smoke.wpu", Text(15).c_str()},
    {"obj/VantuPS_KazrelGen.wpu", Text(16).c_str()}, {"obj/VantuPS_ca.wpu", Text(17).c_str()},
};
const size_t kShaderSourceFileCount = sizeof(kShaderSourceFiles) / sizeof(kShaderSourceFiles[0]);

bool IsPointLightProgram(const char* member) {
    if (!member) return false;
    for (const char* name : {"obj/VantuPS_s.wpu", "obj/VantuPS_s_f.wpu", "obj/VantuPS_s_p.wpu", "obj/VantuPS_s_f_p.wpu"})
        if (std::strcmp(member, name) == 0) return true;
    return false;
}

std::string PointLightVariantText(const char* member, int lights) {
    if (!IsPointLightProgram(member) || lights < 0 || lights >= kPointLightProgramLights) return std::string();
    for (size_t i = 0; i < kShaderSourceFileCount; ++i)
        if (std::strcmp(kShaderSourceFiles[i].member, member) == 0)
            return "#define KV_POINT_LIGHT_COUNT " + std::to_string(lights) + "\n" + kShaderSourceFiles[i].text;
    return std::string();
}

#undef KV_GLSL
#undef KV_MODEL_PS
#undef KV_POINT_LIGHTS
#undef KV_FOG
