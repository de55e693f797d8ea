// The graphics library's maths and matrix stack. See vx_math.h for the
// conventions. Rotations and translations work in place on the 3x4 without
// temporaries: they run thousands of times per frame.
#include "port/vx_math.h"

#include <cmath>
#include <cstring>

#include "port/vx_angle.h"

namespace {

// Quarter-wave sine table, 4,096 steps per turn. Entry i is sin of the angle
// i * 2pi / 4096 (angle and sine each rounded to single precision), rounded to
// six decimals; entry 1024 is exactly 1.
const float kSinTable[kVxSinTableSize] = {
    0.0f,      0.001534f, 0.003068f, 0.004602f, 0.006136f, 0.00767f,  0.009204f, 0.010738f, 0.012272f, 0.013805f,
    0.015339f, 0.016873f, 0.018407f, 0.01994f,  0.021474f, 0.023008f, 0.024541f, 0.026075f, 0.027608f, 0.029142f,
    0.030675f, 0.032208f, 0.033741f, 0.035274f, 0.036807f, 0.03834f,  0.039873f, 0.041406f, 0.042938f, 0.044471f,
    0.046003f, 0.047535f, 0.049068f, 0.0506f,   0.052132f, 0.053664f, 0.055195f, 0.056727f, 0.058258f, 0.05979f,
    0.061321f, 0.062852f, 0.064383f, 0.065913f, 0.067444f, 0.068974f, 0.070505f, 0.072035f, 0.073565f, 0.075094f,
    0.076624f, 0.078153f, 0.079682f, 0.081211f, 0.08274f,  0.084269f, 0.085797f, 0.087326f, 0.088854f, 0.090381f,
    0.091909f, 0.093436f, 0.094963f, 0.09649f,  0.098017f, 0.099544f, 0.10107f,  0.102596f, 0.104122f, 0.105647f,
    0.107172f, 0.108697f, 0.110222f, 0.111747f, 0.113271f, 0.114795f, 0.116319f, 0.117842f, 0.119365f, 0.120888f,
    0.122411f, 0.123933f, 0.125455f, 0.126977f, 0.128498f, 0.130019f, 0.13154f,  0.133061f, 0.134581f, 0.136101f,
    0.13762f,  0.139139f, 0.140658f, 0.142177f, 0.143695f, 0.145213f, 0.14673f,  0.148248f, 0.149765f, 0.151281f,
    0.152797f, 0.154313f, 0.155828f, 0.157343f, 0.158858f, 0.160372f, 0.161886f, 0.1634f,   0.164913f, 0.166426f,
    0.167938f, 0.16945f,  0.170962f, 0.172473f, 0.173984f, 0.175494f, 0.177004f, 0.178514f, 0.180023f, 0.181532f,
    0.18304f,  0.184548f, 0.186055f, 0.187562f, 0.189069f, 0.190575f, 0.19208f,  0.193586f, 0.19509f,  0.196595f,
    0.198098f, 0.199602f, 0.201105f, 0.202607f, 0.204109f, 0.20561f,  0.207111f, 0.208612f, 0.210112f, 0.211611f,
    0.21311f,  0.214609f, 0.216107f, 0.217604f, 0.219101f, 0.220598f, 0.222094f, 0.223589f, 0.225084f, 0.226578f,
    0.228072f, 0.229565f, 0.231058f, 0.23255f,  0.234042f, 0.235533f, 0.237024f, 0.238514f, 0.240003f, 0.241492f,
    0.24298f,  0.244468f, 0.245955f, 0.247442f, 0.248928f, 0.250413f, 0.251898f, 0.253382f, 0.254866f, 0.256349f,
    0.257831f, 0.259313f, 0.260794f, 0.262275f, 0.263755f, 0.265234f, 0.266713f, 0.268191f, 0.269668f, 0.271145f,
    0.272621f, 0.274097f, 0.275572f, 0.277046f, 0.27852f,  0.279993f, 0.281465f, 0.282937f, 0.284408f, 0.285878f,
    0.287347f, 0.288816f, 0.290285f, 0.291752f, 0.293219f, 0.294685f, 0.296151f, 0.297616f, 0.29908f,  0.300543f,
    0.302006f, 0.303468f, 0.304929f, 0.30639f,  0.30785f,  0.309309f, 0.310767f, 0.312225f, 0.313682f, 0.315138f,
    0.316593f, 0.318048f, 0.319502f, 0.320955f, 0.322408f, 0.323859f, 0.32531f,  0.32676f,  0.32821f,  0.329658f,
    0.331106f, 0.332553f, 0.334f,    0.335445f, 0.33689f,  0.338334f, 0.339777f, 0.341219f, 0.342661f, 0.344101f,
    0.345541f, 0.34698f,  0.348419f, 0.349856f, 0.351293f, 0.352729f, 0.354164f, 0.355598f, 0.357031f, 0.358463f,
    0.359895f, 0.361326f, 0.362756f, 0.364185f, 0.365613f, 0.36704f,  0.368467f, 0.369892f, 0.371317f, 0.372741f,
    0.374164f, 0.375586f, 0.377007f, 0.378428f, 0.379847f, 0.381266f, 0.382683f, 0.3841f,   0.385516f, 0.386931f,
    0.388345f, 0.389758f, 0.39117f,  0.392582f, 0.393992f, 0.395401f, 0.39681f,  0.398218f, 0.399624f, 0.40103f,
    0.402435f, 0.403838f, 0.405241f, 0.406643f, 0.408044f, 0.409444f, 0.410843f, 0.412241f, 0.413638f, 0.415034f,
    0.41643f,  0.417824f, 0.419217f, 0.420609f, 0.422f,    0.42339f,  0.42478f,  0.426168f, 0.427555f, 0.428941f,
    0.430326f, 0.431711f, 0.433094f, 0.434476f, 0.435857f, 0.437237f, 0.438616f, 0.439994f, 0.441371f, 0.442747f,
    0.444122f, 0.445496f, 0.446869f, 0.448241f, 0.449611f, 0.450981f, 0.45235f,  0.453717f, 0.455084f, 0.456449f,
    0.457813f, 0.459177f, 0.460539f, 0.4619f,   0.46326f,  0.464619f, 0.465977f, 0.467333f, 0.468689f, 0.470043f,
    0.471397f, 0.472749f, 0.4741f,   0.47545f,  0.476799f, 0.478147f, 0.479494f, 0.480839f, 0.482184f, 0.483527f,
    0.484869f, 0.48621f,  0.48755f,  0.488889f, 0.490227f, 0.491563f, 0.492898f, 0.494232f, 0.495565f, 0.496897f,
    0.498228f, 0.499557f, 0.500885f, 0.502212f, 0.503538f, 0.504863f, 0.506187f, 0.507509f, 0.50883f,  0.51015f,
    0.511469f, 0.512786f, 0.514103f, 0.515418f, 0.516732f, 0.518044f, 0.519356f, 0.520666f, 0.521975f, 0.523283f,
    0.52459f,  0.525895f, 0.527199f, 0.528502f, 0.529804f, 0.531104f, 0.532403f, 0.533701f, 0.534998f, 0.536293f,
    0.537587f, 0.53888f,  0.540172f, 0.541462f, 0.542751f, 0.544039f, 0.545325f, 0.54661f,  0.547894f, 0.549177f,
    0.550458f, 0.551738f, 0.553017f, 0.554294f, 0.55557f,  0.556845f, 0.558119f, 0.559391f, 0.560662f, 0.561931f,
    0.563199f, 0.564466f, 0.565732f, 0.566996f, 0.568259f, 0.569521f, 0.570781f, 0.57204f,  0.573297f, 0.574553f,
    0.575808f, 0.577062f, 0.578314f, 0.579565f, 0.580814f, 0.582062f, 0.583309f, 0.584554f, 0.585798f, 0.58704f,
    0.588282f, 0.589521f, 0.59076f,  0.591997f, 0.593232f, 0.594467f, 0.595699f, 0.596931f, 0.598161f, 0.599389f,
    0.600616f, 0.601842f, 0.603067f, 0.60429f,  0.605511f, 0.606731f, 0.60795f,  0.609167f, 0.610383f, 0.611597f,
    0.61281f,  0.614022f, 0.615232f, 0.61644f,  0.617647f, 0.618853f, 0.620057f, 0.62126f,  0.622461f, 0.623661f,
    0.62486f,  0.626056f, 0.627252f, 0.628446f, 0.629638f, 0.630829f, 0.632019f, 0.633207f, 0.634393f, 0.635578f,
    0.636762f, 0.637944f, 0.639124f, 0.640303f, 0.641481f, 0.642657f, 0.643832f, 0.645005f, 0.646176f, 0.647346f,
    0.648514f, 0.649681f, 0.650847f, 0.652011f, 0.653173f, 0.654334f, 0.655493f, 0.656651f, 0.657807f, 0.658961f,
    0.660114f, 0.661266f, 0.662416f, 0.663564f, 0.664711f, 0.665856f, 0.667f,    0.668142f, 0.669283f, 0.670422f,
    0.671559f, 0.672695f, 0.673829f, 0.674962f, 0.676093f, 0.677222f, 0.67835f,  0.679476f, 0.680601f, 0.681724f,
    0.682846f, 0.683965f, 0.685084f, 0.6862f,   0.687315f, 0.688429f, 0.689541f, 0.690651f, 0.691759f, 0.692866f,
    0.693971f, 0.695075f, 0.696177f, 0.697277f, 0.698376f, 0.699473f, 0.700569f, 0.701663f, 0.702755f, 0.703845f,
    0.704934f, 0.706021f, 0.707107f, 0.708191f, 0.709273f, 0.710353f, 0.711432f, 0.712509f, 0.713585f, 0.714659f,
    0.715731f, 0.716801f, 0.71787f,  0.718937f, 0.720003f, 0.721066f, 0.722128f, 0.723189f, 0.724247f, 0.725304f,
    0.726359f, 0.727413f, 0.728464f, 0.729514f, 0.730563f, 0.731609f, 0.732654f, 0.733697f, 0.734739f, 0.735779f,
    0.736817f, 0.737853f, 0.738887f, 0.73992f,  0.740951f, 0.74198f,  0.743008f, 0.744034f, 0.745058f, 0.74608f,
    0.747101f, 0.748119f, 0.749136f, 0.750152f, 0.751165f, 0.752177f, 0.753187f, 0.754195f, 0.755201f, 0.756206f,
    0.757209f, 0.75821f,  0.759209f, 0.760207f, 0.761202f, 0.762196f, 0.763188f, 0.764179f, 0.765167f, 0.766154f,
    0.767139f, 0.768122f, 0.769103f, 0.770083f, 0.771061f, 0.772036f, 0.77301f,  0.773983f, 0.774953f, 0.775922f,
    0.776888f, 0.777853f, 0.778817f, 0.779778f, 0.780737f, 0.781695f, 0.782651f, 0.783605f, 0.784557f, 0.785507f,
    0.786455f, 0.787402f, 0.788346f, 0.789289f, 0.79023f,  0.791169f, 0.792107f, 0.793042f, 0.793975f, 0.794907f,
    0.795837f, 0.796765f, 0.797691f, 0.798615f, 0.799537f, 0.800458f, 0.801376f, 0.802293f, 0.803208f, 0.80412f,
    0.805031f, 0.80594f,  0.806848f, 0.807753f, 0.808656f, 0.809558f, 0.810457f, 0.811355f, 0.812251f, 0.813144f,
    0.814036f, 0.814926f, 0.815814f, 0.816701f, 0.817585f, 0.818467f, 0.819348f, 0.820226f, 0.821102f, 0.821977f,
    0.82285f,  0.823721f, 0.824589f, 0.825456f, 0.826321f, 0.827184f, 0.828045f, 0.828904f, 0.829761f, 0.830616f,
    0.83147f,  0.832321f, 0.83317f,  0.834018f, 0.834863f, 0.835706f, 0.836548f, 0.837387f, 0.838225f, 0.83906f,
    0.839894f, 0.840725f, 0.841555f, 0.842383f, 0.843208f, 0.844032f, 0.844854f, 0.845673f, 0.846491f, 0.847307f,
    0.84812f,  0.848932f, 0.849742f, 0.85055f,  0.851355f, 0.852159f, 0.852961f, 0.85376f,  0.854558f, 0.855354f,
    0.856147f, 0.856939f, 0.857729f, 0.858516f, 0.859302f, 0.860085f, 0.860867f, 0.861646f, 0.862424f, 0.863199f,
    0.863973f, 0.864744f, 0.865514f, 0.866281f, 0.867046f, 0.867809f, 0.868571f, 0.86933f,  0.870087f, 0.870842f,
    0.871595f, 0.872346f, 0.873095f, 0.873842f, 0.874587f, 0.875329f, 0.87607f,  0.876809f, 0.877545f, 0.87828f,
    0.879012f, 0.879743f, 0.880471f, 0.881197f, 0.881921f, 0.882643f, 0.883363f, 0.884081f, 0.884797f, 0.885511f,
    0.886223f, 0.886932f, 0.88764f,  0.888345f, 0.889048f, 0.88975f,  0.890449f, 0.891146f, 0.891841f, 0.892534f,
    0.893224f, 0.893913f, 0.894599f, 0.895284f, 0.895966f, 0.896646f, 0.897325f, 0.898001f, 0.898674f, 0.899346f,
    0.900016f, 0.900683f, 0.901349f, 0.902012f, 0.902673f, 0.903332f, 0.903989f, 0.904644f, 0.905297f, 0.905947f,
    0.906596f, 0.907242f, 0.907886f, 0.908528f, 0.909168f, 0.909806f, 0.910441f, 0.911075f, 0.911706f, 0.912335f,
    0.912962f, 0.913587f, 0.91421f,  0.91483f,  0.915449f, 0.916065f, 0.916679f, 0.917291f, 0.917901f, 0.918508f,
    0.919114f, 0.919717f, 0.920318f, 0.920917f, 0.921514f, 0.922109f, 0.922701f, 0.923291f, 0.92388f,  0.924465f,
    0.925049f, 0.925631f, 0.92621f,  0.926787f, 0.927363f, 0.927935f, 0.928506f, 0.929075f, 0.929641f, 0.930205f,
    0.930767f, 0.931327f, 0.931884f, 0.93244f,  0.932993f, 0.933544f, 0.934093f, 0.934639f, 0.935184f, 0.935726f,
    0.936266f, 0.936803f, 0.937339f, 0.937872f, 0.938404f, 0.938932f, 0.939459f, 0.939984f, 0.940506f, 0.941026f,
    0.941544f, 0.94206f,  0.942573f, 0.943084f, 0.943593f, 0.9441f,   0.944605f, 0.945107f, 0.945607f, 0.946105f,
    0.946601f, 0.947094f, 0.947586f, 0.948075f, 0.948561f, 0.949046f, 0.949528f, 0.950008f, 0.950486f, 0.950962f,
    0.951435f, 0.951906f, 0.952375f, 0.952842f, 0.953306f, 0.953768f, 0.954228f, 0.954686f, 0.955141f, 0.955594f,
    0.956045f, 0.956494f, 0.95694f,  0.957385f, 0.957826f, 0.958266f, 0.958703f, 0.959139f, 0.959571f, 0.960002f,
    0.960431f, 0.960857f, 0.96128f,  0.961702f, 0.962121f, 0.962538f, 0.962953f, 0.963366f, 0.963776f, 0.964184f,
    0.96459f,  0.964993f, 0.965394f, 0.965793f, 0.96619f,  0.966584f, 0.966976f, 0.967366f, 0.967754f, 0.968139f,
    0.968522f, 0.968903f, 0.969281f, 0.969657f, 0.970031f, 0.970403f, 0.970772f, 0.971139f, 0.971504f, 0.971866f,
    0.972227f, 0.972584f, 0.97294f,  0.973293f, 0.973644f, 0.973993f, 0.974339f, 0.974684f, 0.975025f, 0.975365f,
    0.975702f, 0.976037f, 0.97637f,  0.9767f,   0.977028f, 0.977354f, 0.977677f, 0.977998f, 0.978317f, 0.978634f,
    0.978948f, 0.97926f,  0.97957f,  0.979877f, 0.980182f, 0.980485f, 0.980785f, 0.981083f, 0.981379f, 0.981673f,
    0.981964f, 0.982253f, 0.982539f, 0.982824f, 0.983105f, 0.983385f, 0.983662f, 0.983937f, 0.98421f,  0.98448f,
    0.984748f, 0.985014f, 0.985278f, 0.985539f, 0.985798f, 0.986054f, 0.986308f, 0.98656f,  0.986809f, 0.987057f,
    0.987301f, 0.987544f, 0.987784f, 0.988022f, 0.988258f, 0.988491f, 0.988722f, 0.98895f,  0.989177f, 0.9894f,
    0.989622f, 0.989841f, 0.990058f, 0.990273f, 0.990485f, 0.990695f, 0.990903f, 0.991108f, 0.991311f, 0.991511f,
    0.99171f,  0.991906f, 0.992099f, 0.992291f, 0.99248f,  0.992666f, 0.99285f,  0.993032f, 0.993212f, 0.993389f,
    0.993564f, 0.993737f, 0.993907f, 0.994075f, 0.99424f,  0.994404f, 0.994565f, 0.994723f, 0.994879f, 0.995033f,
    0.995185f, 0.995334f, 0.995481f, 0.995625f, 0.995767f, 0.995907f, 0.996045f, 0.99618f,  0.996313f, 0.996443f,
    0.996571f, 0.996697f, 0.99682f,  0.996941f, 0.99706f,  0.997176f, 0.99729f,  0.997402f, 0.997511f, 0.997618f,
    0.997723f, 0.997825f, 0.997925f, 0.998023f, 0.998118f, 0.998211f, 0.998302f, 0.99839f,  0.998476f, 0.998559f,
    0.99864f,  0.998719f, 0.998795f, 0.99887f,  0.998941f, 0.999011f, 0.999078f, 0.999142f, 0.999205f, 0.999265f,
    0.999322f, 0.999378f, 0.999431f, 0.999481f, 0.999529f, 0.999575f, 0.999619f, 0.99966f,  0.999699f, 0.999735f,
    0.999769f, 0.999801f, 0.999831f, 0.999858f, 0.999882f, 0.999905f, 0.999925f, 0.999942f, 0.999958f, 0.999971f,
    0.999981f, 0.999989f, 0.999995f, 0.999999f, 1.0f,
};

// Slot 0 starts as the identity so the library is usable before the reset.
VxMatrix gOwnSlots[kVxMatrixStackSlots] = {{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}};
VxMatrix* gSlots = gOwnSlots;

constexpr float kNormalizeEpsilon = 1.1920929e-7f;  // 2^-23
constexpr float kDistanceFloorSq = 0.025f;

void SetIdentity(VxMatrix* m) {
    std::memset(m, 0, sizeof(*m));
    m->m[0][0] = m->m[1][1] = m->m[2][2] = 1.0f;
}

VxMatrix* OrCurrent(VxMatrix* m) { return m ? m : vxMatrixStack.top; }
const VxMatrix* OrCurrent(const VxMatrix* m) { return m ? m : vxMatrixStack.top; }

// Table value at a step 0..4095 of the full wave.
float SinStep(int i) {
    switch (i & 3072) {
        case 0: return kSinTable[i];
        case 1024: return kSinTable[2048 - i];
        case 2048: return -kSinTable[i - 2048];
        default: return -kSinTable[4096 - i];
    }
}

float CosStep(int i) {
    switch (i & 3072) {
        case 0: return kSinTable[1024 - i];
        case 1024: return -kSinTable[i - 1024];
        case 2048: return -kSinTable[3072 - i];
        default: return kSinTable[i - 3072];
    }
}

// Linear interpolation between neighbouring table steps; 16 angle units per step.
template <float (*Step)(int)>
float TableLookup(int32_t angle) {
    const int index = (angle >> 4) & 4095;
    const int frac = angle & 15;
    const float lower = Step(index);
    if (frac == 0) return lower;
    const float upper = Step((index + 1) & 4095);
    const float d = upper - lower;
    return static_cast<float>(static_cast<double>(lower) + static_cast<double>(d) * (frac * 0.0625));
}

void Multiply(const VxMatrix& a, VxMatrix* out, const VxMatrix& b) {
    for (int i = 0; i < 3; ++i) {
        const float a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2], a3 = a.m[i][3];
        for (int j = 0; j < 3; ++j) {
            out->m[i][j] = a0 * b.m[0][j] + a1 * b.m[1][j] + a2 * b.m[2][j];
        }
        out->m[i][3] = a0 * b.m[0][3] + a1 * b.m[1][3] + a2 * b.m[2][3] + a3;
    }
}

void AxisRotation(const VxVector* axis, VxMatrix* matrix, double radians) {
    VxVector n;
    vxNormalizeTo(&n, axis);
    const float s = static_cast<float>(std::sin(radians));
    const float c = static_cast<float>(std::cos(radians));
    const float t = 1.0f - c;
    VxMatrix4x4 r{};
    r.m[0][0] = t * n.x * n.x + c;
    r.m[0][1] = t * n.x * n.y + s * n.z;
    r.m[0][2] = t * n.x * n.z - s * n.y;
    r.m[1][0] = t * n.x * n.y - s * n.z;
    r.m[1][1] = t * n.y * n.y + c;
    r.m[1][2] = t * n.y * n.z + s * n.x;
    r.m[2][0] = t * n.x * n.z + s * n.y;
    r.m[2][1] = t * n.y * n.z - s * n.x;
    r.m[2][2] = t * n.z * n.z + c;
    r.m[3][3] = 1.0f;
    vxMatrix4x4To3x4(&r, matrix);
}

}  // namespace

// Determinant and cofactor inverse of a general 4x4 (column-vector form).
bool vxInvert4x4(const float a[16], float inv[16]) {
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (std::fabs(det) <= kNormalizeEpsilon) return false;
    const float r = 1.0f / det;
    for (int i = 0; i < 16; ++i) inv[i] *= r;
    return true;
}

VxMatrixStack vxMatrixStack = {gOwnSlots, gOwnSlots, gOwnSlots + (kVxMatrixStackSlots - 1)};
const float* const vxSinTable = kSinTable;

// ---- Matrix stack ----

void vxSetMatrixStackBuffer(VxMatrix* slots32) {
    gSlots = slots32 ? slots32 : gOwnSlots;
    vxMatrixStack.base = vxMatrixStack.top = gSlots;
    vxMatrixStack.end = gSlots + (kVxMatrixStackSlots - 1);
}

void vxResetMatrixStack() {
    vxMatrixStack.base = vxMatrixStack.top = gSlots;
    vxMatrixStack.end = gSlots + (kVxMatrixStackSlots - 1);
    SetIdentity(gSlots);
}

VxMatrix* vxCurrentMatrix() { return vxMatrixStack.top; }

int vxMatrixStackDepth() { return static_cast<int>(vxMatrixStack.top - vxMatrixStack.base); }

int vxPushMatrix() { return vxPushMatrixCopy(nullptr); }

int vxPushMatrixCopy(const VxMatrix* matrix) {
    VxMatrixStack& s = vxMatrixStack;
    if (s.end - s.top < 1) return 0;
    const VxMatrix copy = matrix ? *matrix : *s.top;
    ++s.top;
    *s.top = copy;
    return 1;
}

int vxPopMatrix() { return vxPopMatrices(1); }

int vxPopMatrices(int n) {
    VxMatrixStack& s = vxMatrixStack;
    if (n < 0 || s.top - s.base < n) return 0;
    s.top -= n;
    return 1;
}

VxMatrix* vxGetMatrix(VxMatrix* dest) {
    if (dest) *dest = *vxMatrixStack.top;  // a null dest copies the top onto itself
    return dest;
}

void vxCopyMatrix(VxMatrix* dest, const VxMatrix* src) {
    VxMatrix* d = OrCurrent(dest);
    const VxMatrix* s = OrCurrent(src);
    if (d != s) *d = *s;
}

void vxIdentityMatrix(VxMatrix* matrix) { SetIdentity(OrCurrent(matrix)); }

// ---- Composition ----

VxMatrix* vxTranslate(VxMatrix* matrix, float x, float y, float z) {
    if (!matrix) return nullptr;
    for (auto& row : matrix->m) row[3] = row[0] * x + row[1] * y + row[2] * z + row[3];
    return matrix;
}

VxMatrix* vxTranslateTop(const VxVector* v) { return vxTranslate(vxMatrixStack.top, v->x, v->y, v->z); }

VxMatrix* vxTranslateMatrix(VxMatrix* matrix, float x, float y, float z) {
    return vxTranslate(OrCurrent(matrix), x, y, z);
}

VxMatrix* vxTranslateVector(const VxVector* v, VxMatrix* matrix) {
    return vxTranslate(OrCurrent(matrix), v->x, v->y, v->z);
}

VxMatrix* vxRotateX(VxMatrix* matrix, int32_t angle) {
    if (!matrix || angle == 0) return matrix;
    const float s = vxSin(angle), c = vxCos(angle);
    for (auto& row : matrix->m) {
        const float m1 = row[1], m2 = row[2];
        row[1] = m1 * c + m2 * s;
        row[2] = m2 * c - m1 * s;
    }
    return matrix;
}

VxMatrix* vxRotateY(VxMatrix* matrix, int32_t angle) {
    if (!matrix || angle == 0) return matrix;
    const float s = vxSin(angle), c = vxCos(angle);
    for (auto& row : matrix->m) {
        const float m0 = row[0], m2 = row[2];
        row[0] = m0 * c - m2 * s;
        row[2] = m0 * s + m2 * c;
    }
    return matrix;
}

VxMatrix* vxRotateZ(VxMatrix* matrix, int32_t angle) {
    if (!matrix || angle == 0) return matrix;
    const float s = vxSin(angle), c = vxCos(angle);
    for (auto& row : matrix->m) {
        const float m0 = row[0], m1 = row[1];
        row[0] = m0 * c + m1 * s;
        row[1] = m1 * c - m0 * s;
    }
    return matrix;
}

VxMatrix* vxRotateXTop(int32_t angle, VxMatrix* matrix) { return vxRotateX(OrCurrent(matrix), angle); }
VxMatrix* vxRotateYTop(int32_t angle, VxMatrix* matrix) { return vxRotateY(OrCurrent(matrix), angle); }
VxMatrix* vxRotateZTop(int32_t angle, VxMatrix* matrix) { return vxRotateZ(OrCurrent(matrix), angle); }

void vxRotateZYX(int32_t zAngle, VxMatrix* matrix, int32_t yAngle, int32_t xAngle) {
    VxMatrix* m = OrCurrent(matrix);
    vxRotateZ(m, zAngle);
    vxRotateY(m, yAngle);
    vxRotateX(m, xAngle);
}

void vxRotateAngle3(const VxAngle3* angles, int orderFlag) {
    VxMatrix* m = vxMatrixStack.top;
    if (orderFlag == 0) {
        vxRotateZ(m, angles->z);
        vxRotateY(m, angles->y);
        vxRotateX(m, angles->x);
    } else {
        vxRotateY(m, angles->y);
        vxRotateX(m, angles->x);
        vxRotateZ(m, angles->z);
    }
}

void vxAxisRotationMatrix(const VxVector* axis, VxMatrix* matrix, float radians) {
    if (!axis || !matrix) return;
    AxisRotation(axis, matrix, radians);
}

void vxRotateAxis(VxMatrix* matrix, const VxVector* axis, int32_t angle) {
    VxMatrix* m = OrCurrent(matrix);
    if (!m || !axis) return;
    VxMatrix r;
    AxisRotation(axis, &r, static_cast<double>(angle) * kVxAngleToRadian);
    Multiply(VxMatrix(*m), m, r);
}

void vxRotateQuaternion(const VxVector* xyz, float w) {
    VxMatrix* m = vxMatrixStack.top;
    if (!m || !xyz) return;
    const VxQuaternion q{xyz->x, xyz->y, xyz->z, w};
    VxMatrix4x4 r4;
    vxQuaternionMatrix4x4(&r4, &q);
    VxMatrix r;
    vxMatrix4x4To3x4(&r4, &r);
    Multiply(VxMatrix(*m), m, r);
}

void vxScale(VxMatrix* matrix, float x, float y, float z) {
    VxMatrix* m = OrCurrent(matrix);
    if (!m) return;
    for (auto& row : m->m) {
        row[0] *= x;
        row[1] *= y;
        row[2] *= z;
    }
}

void vxScaleTop(float x, float y, float z) { vxScale(nullptr, x, y, z); }
void vxScaleTopVector(const VxVector* v) { vxScale(nullptr, v->x, v->y, v->z); }

void vxMultiplyMatrix(const VxMatrix* a, VxMatrix* out, const VxMatrix* b) {
    if (!a || !out || !b) return;
    // An operand that is also the output is read from a copy.
    const VxMatrix ta = *a, tb = *b;
    Multiply(a == out ? ta : *a, out, b == out ? tb : *b);
}

void vxMultiplyMatrix2(const VxMatrix* a, VxMatrix* out, const VxMatrix* b) { vxMultiplyMatrix(a, out, b); }

int vxInvertMatrixTo(const VxMatrix* source, VxMatrix* dest) {
    float a[16], inv[16];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) a[r * 4 + c] = source->m[r][c];
    a[12] = a[13] = a[14] = 0.0f;
    a[15] = 1.0f;
    if (!vxInvert4x4(a, inv)) {
        std::memset(dest, 0, sizeof(*dest));
        return 1;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) dest->m[r][c] = inv[r * 4 + c];
    return 1;
}

void vxInvertMatrix(VxMatrix* matrix) {
    VxMatrix* m = OrCurrent(matrix);
    const VxMatrix src = *m;
    vxInvertMatrixTo(&src, m);
}

void vxTransposeRotationTo(VxMatrix* dest, const VxMatrix* source) {
    const VxMatrix s = *source;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) dest->m[r][c] = s.m[c][r];
        dest->m[r][3] = 0.0f;
    }
}

void vxTransposeRotation(VxMatrix* matrix) { vxTransposeRotationTo(matrix, matrix); }

void vxTranslationMatrix(VxMatrix* matrix, float x, float y, float z) {
    SetIdentity(matrix);
    matrix->m[0][3] = x;
    matrix->m[1][3] = y;
    matrix->m[2][3] = z;
}

void vxRotationZMatrix(VxMatrix* matrix, int32_t angle) {
    const float s = vxSin(angle), c = vxCos(angle);
    SetIdentity(matrix);
    matrix->m[0][0] = c;
    matrix->m[0][1] = -s;
    matrix->m[1][0] = s;
    matrix->m[1][1] = c;
}

// ---- Device 4x4 conversions ----

void vxMatrixTo4x4(const VxMatrix* in, VxMatrix4x4* out) {
    const VxMatrix s = *in;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) out->m[r][c] = s.m[c][r];
        out->m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

void vxMatrix4x4To3x4(const VxMatrix4x4* in, VxMatrix* out) {
    const VxMatrix4x4 s = *in;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = s.m[c][r];
}

void vxTransposeMatrix4x4(const VxMatrix4x4* in, VxMatrix4x4* out) {
    const VxMatrix4x4 s = *in;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = s.m[c][r];
}

// ---- Transforms ----

VxMatrix* vxMatrixTransform(VxMatrix* matrix, VxVector* out, const VxVector* in, int flag) {
    VxMatrix* m = OrCurrent(matrix);
    const float x = in->x, y = in->y, z = in->z;
    float r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = m->m[i][0] * x + m->m[i][1] * y + m->m[i][2] * z;
        if (flag == 0) r[i] += m->m[i][3];
    }
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
    return m;
}

void vxTransformPoint(VxMatrix* matrix, VxVector* out, const VxVector* in) { vxMatrixTransform(matrix, out, in, 0); }

void vxTransformPointTop(const VxVector* in, VxVector* out) { vxMatrixTransform(nullptr, out, in, 0); }

const VxVector* vxTransformVector(const VxVector* in, VxVector* out, const VxMatrix* matrix) {
    vxMatrixTransform(const_cast<VxMatrix*>(OrCurrent(matrix)), out, in, 1);
    return in;
}

void vxTransformVectorTop(const VxVector* in, VxVector* out, VxMatrix* matrix) {
    vxMatrixTransform(matrix, out, in, 1);
}

void vxTransformPoints(int n, VxVector* dest, const VxVector* source) {
    for (int i = 0; i < n; ++i) vxMatrixTransform(nullptr, &dest[i], &source[i], 0);
}

// ---- Vectors and scalars ----

float vxVectorLengthSquared(const VxVector* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

float vxVectorLength(const VxVector* v) { return std::sqrt(vxVectorLengthSquared(v)); }

float vxDotProduct(const VxVector* a, const VxVector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float vxNormalize(VxVector* v) {
    float sq = vxVectorLengthSquared(v);
    if (!(sq > 0.0f)) sq = 0.0f;
    const float len = std::sqrt(sq);
    if (len > 0.0f) {
        v->x /= len;
        v->y /= len;
        v->z /= len;
    }
    return len;
}

void vxNormalizeTo(VxVector* dest, const VxVector* source) {
    const float x = source->x, y = source->y, z = source->z;
    const float len = std::sqrt(z * z + (y * y + (x * x + 0.0f)));
    if (len > kNormalizeEpsilon) {
        dest->x = x / len;
        dest->y = y / len;
        dest->z = z / len;
    } else {
        dest->x = dest->y = dest->z = 0.0f;
    }
}

float vxCrossProduct(const VxVector* first, VxVector* out, const VxVector* second) {
    const VxVector a = *first, b = *second;
    out->x = b.y * a.z - b.z * a.y;
    out->y = b.z * a.x - b.x * a.z;
    out->z = b.x * a.y - b.y * a.x;
    return vxVectorLength(out);
}

VxVector* vxAddVector(VxVector* a, const VxVector* b) {
    a->x += b->x;
    a->y += b->y;
    a->z += b->z;
    return a;
}

float vxDistance(const VxVector* a, const VxVector* b) {
    const VxVector d{b->x - a->x, b->y - a->y, b->z - a->z};
    const float sq = vxVectorLengthSquared(&d);
    return sq < kDistanceFloorSq ? 0.0f : std::sqrt(sq);
}

void SetVectorLength(const VxVector* in, VxVector* out, float length) {
    VxVector unit = *in;
    if (length == 0.0f || vxNormalize(&unit) == 0.0f) {
        *out = *in;
        return;
    }
    *out = {unit.x * length, unit.y * length, unit.z * length};
}

float VectorDistance(const VxVector* from, const VxVector* to, VxVector* difference) {
    const VxVector d{to->x - from->x, to->y - from->y, to->z - from->z};
    if (difference != nullptr) *difference = d;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float vxPointPlaneDistance(const VxPlane* plane, VxVector* outFoot, const VxVector* point) {
    const VxVector& n = plane->normal;
    const float e = vxDotProduct(&n, point) - vxDotProduct(&n, &plane->point);
    const float nn = vxVectorLengthSquared(&n);
    if (outFoot) {
        const float k = e / nn;
        const VxVector p = *point;
        outFoot->x = p.x - k * n.x;
        outFoot->y = p.y - k * n.y;
        outFoot->z = p.z - k * n.z;
    }
    return std::fabs(e) / std::sqrt(nn);
}

float vxPointLineDistance(const VxLine* line, VxVector* outNearest, const VxVector* point) {
    const VxVector& lp = line->point;
    const VxVector& d = line->dir;
    const VxVector rel{point->x - lp.x, point->y - lp.y, point->z - lp.z};
    const float t = vxDotProduct(&rel, &d) / vxDotProduct(&d, &d);
    const VxVector nearest{lp.x + t * d.x, lp.y + t * d.y, lp.z + t * d.z};
    const VxVector p = *point;
    if (outNearest) *outNearest = nearest;
    const VxVector off{p.x - nearest.x, p.y - nearest.y, p.z - nearest.z};
    const float sq = vxVectorLengthSquared(&off);
    return sq < kDistanceFloorSq ? 0.0f : std::sqrt(sq);
}

float vxPlanePlaneIntersection(VxLine* outLine, const VxPlane* a, const VxPlane* b) {
    const VxVector& na = a->normal;
    const VxVector& nb = b->normal;
    const float cosAngle = vxDotProduct(&na, &nb) / (vxVectorLength(&na) * vxVectorLength(&nb));
    if (std::fabs(cosAngle) > 0.975f) {
        std::memset(outLine, 0, sizeof(*outLine));
        return vxPointPlaneDistance(a, nullptr, &b->point);
    }
    // Direction: na x nb; the point solves na.p = da, nb.p = db, dir.p = 0.
    VxVector dir;
    vxCrossProduct(&nb, &dir, &na);
    const float da = vxDotProduct(&na, &a->point);
    const float db = vxDotProduct(&nb, &b->point);
    const float m[3][3] = {{na.x, na.y, na.z}, {nb.x, nb.y, nb.z}, {dir.x, dir.y, dir.z}};
    const float rhs[3] = {da, db, 0.0f};
    auto det3 = [](const float k[3][3]) {
        return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) - k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
               k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
    };
    const float det = det3(m);
    float p[3];
    for (int col = 0; col < 3; ++col) {
        float k[3][3];
        std::memcpy(k, m, sizeof(k));
        for (int r = 0; r < 3; ++r) k[r][col] = rhs[r];
        p[col] = det3(k) / det;
    }
    outLine->point = {p[0], p[1], p[2]};
    outLine->dir = dir;
    return 0.0f;
}

float vxFraction(float x) { return x - std::trunc(x); }
float vxTruncate(float x) { return std::trunc(x); }
float vxRoundAwayFromZero(float x) { return std::copysign(std::ceil(std::fabs(x)), x); }

// ---- Angles ----

float vxSin(int32_t angle) { return TableLookup<SinStep>(angle); }
float vxCos(int32_t angle) { return TableLookup<CosStep>(angle); }

// ---- 4x4 builders ----

void vxQuaternionMatrix4x4(VxMatrix4x4* out, const VxQuaternion* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = VxMatrix4x4{};
    out->m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    out->m[0][1] = 2.0f * (x * y + w * z);
    out->m[0][2] = 2.0f * (x * z - w * y);
    out->m[1][0] = 2.0f * (x * y - w * z);
    out->m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    out->m[1][2] = 2.0f * (y * z + w * x);
    out->m[2][0] = 2.0f * (x * z + w * y);
    out->m[2][1] = 2.0f * (y * z - w * x);
    out->m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    out->m[3][3] = 1.0f;
}

void vxLookAtMatrix4x4(const VxVector* target, VxMatrix4x4* out, const VxVector* eye, const VxVector* up) {
    const VxVector e = *eye;
    const VxVector back{e.x - target->x, e.y - target->y, e.z - target->z};
    VxVector z, x, y, t;
    vxNormalizeTo(&z, &back);
    vxCrossProduct(&z, &t, up);  // up x z
    vxNormalizeTo(&x, &t);
    vxCrossProduct(&x, &y, &z);  // z x x
    const float xs[3] = {x.x, x.y, x.z}, ys[3] = {y.x, y.y, y.z}, zs[3] = {z.x, z.y, z.z};
    for (int r = 0; r < 3; ++r) {
        out->m[r][0] = xs[r];
        out->m[r][1] = ys[r];
        out->m[r][2] = zs[r];
        out->m[r][3] = 0.0f;
    }
    out->m[3][0] = -vxDotProduct(&x, &e);
    out->m[3][1] = -vxDotProduct(&y, &e);
    out->m[3][2] = -vxDotProduct(&z, &e);
    out->m[3][3] = 1.0f;
}

void vxLookAt(const VxVector* target, const VxVector* eye, const VxVector* up) {
    VxMatrix4x4 m;
    vxLookAtMatrix4x4(target, &m, eye, up);
    vxMatrix4x4To3x4(&m, vxMatrixStack.top);
}

void vxFrustumMatrix(VxMatrix4x4* out, float top, float bottom, float left, float right, float nearZ, float farZ) {
    *out = VxMatrix4x4{};
    out->m[0][0] = 2.0f * nearZ / (right - left);
    out->m[0][2] = (right + left) / (right - left);
    out->m[1][1] = 2.0f * nearZ / (top - bottom);
    out->m[1][2] = (top + bottom) / (top - bottom);
    out->m[2][2] = -farZ / (farZ - nearZ);
    out->m[2][3] = -nearZ * farZ / (farZ - nearZ);
    out->m[3][2] = -1.0f;
}

void vxTextureFrustumMatrix(VxMatrix* out, float top, float bottom, float left, float right, float nearZ, float scaleS,
                            float scaleT, float offsetS, float offsetT) {
    std::memset(out, 0, sizeof(*out));
    out->m[0][0] = 2.0f * nearZ * scaleS / (right - left);
    out->m[0][2] = scaleS * (right + left) / (right - left) - offsetS;
    out->m[1][1] = 2.0f * nearZ * scaleT / (top - bottom);
    out->m[1][2] = scaleT * (top + bottom) / (top - bottom) - offsetT;
    out->m[2][2] = -1.0f;
}
