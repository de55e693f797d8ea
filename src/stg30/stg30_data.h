// The names stage 30 looks its own stage data up by in the data module.
#pragma once

// ---- Stage 30's backdrop
//
// The two backdrop trees (VxObject trees of mesh models, drawn with
// vxDrawMeshObject), the two planets (VxObject nodes whose model is a mesh
// model and whose position is the planet's turning point), and the texture
// list (a VxTexlist) each is drawn with. The stage's death zones, rails, motion
// list, visibility picture, music and bank code are under the common names
// (StageDataNames, StagePathNames, StageModuleData).
enum class Stg30Data {
    BackdropA,
    BackdropB,
    PlanetC,
    PlanetD,
    BackdropListA,
    BackdropListB,
    PlanetListC,
    PlanetListD,
};
const char* Stg30DataName(Stg30Data data);
