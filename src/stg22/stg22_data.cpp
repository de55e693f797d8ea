#include "src/stg22/stg22_data.h"

namespace {
struct Stg22DataEntry {
    Stg22Data data;
    const char* name;
};
constexpr Stg22DataEntry kStg22Data[] = {
    {Stg22Data::ChaseModelA, "korvaleStg22ChaseModelA"}, {Stg22Data::ChaseModelB, "korvaleStg22ChaseModelB"},
    {Stg22Data::ChaseTreeA, "korvaleStg22ChaseTreeA"},   {Stg22Data::ChaseTreeB, "korvaleStg22ChaseTreeB"},
    {Stg22Data::StripModel, "korvaleStg22Strip"},        {Stg22Data::SkyTree, "korvaleStg22Sky"},
    {Stg22Data::Surfaces, "korvaleStg22Surfaces"},
};
}  // namespace

const char* Stg22DataName(Stg22Data data) {
    for (const Stg22DataEntry& e : kStg22Data)
        if (e.data == data) return e.name;
    return nullptr;
}

namespace {
struct Stg22GravityTubeEntry {
    Stg22GravityTubeData data;
    const char* name;
};
constexpr Stg22GravityTubeEntry kStg22GravityTubeData[] = {
    {Stg22GravityTubeData::SwitchBase, "korvaleStg22SwitchBase"},
    {Stg22GravityTubeData::SwitchArrow, "korvaleStg22SwitchArrow"},
    {Stg22GravityTubeData::SwitchLever, "korvaleStg22SwitchLever"},
    {Stg22GravityTubeData::SwitchTexlist, "korvaleStg22SwitchTexlist"},
    {Stg22GravityTubeData::TubePath0, "korvaleStg22TubePath0"},
    {Stg22GravityTubeData::TubePath1, "korvaleStg22TubePath1"},
    {Stg22GravityTubeData::TubePath2, "korvaleStg22TubePath2"},
    {Stg22GravityTubeData::HatchFrame, "korvaleStg22HatchFrame"},
    {Stg22GravityTubeData::HatchLeaf1, "korvaleStg22HatchLeaf1"},
    {Stg22GravityTubeData::HatchLeaf2, "korvaleStg22HatchLeaf2"},
    {Stg22GravityTubeData::Mouth, "korvaleStg22TubeMouth"},
    {Stg22GravityTubeData::MouthLamp1, "korvaleStg22TubeLamp1"},
    {Stg22GravityTubeData::MouthLamp2, "korvaleStg22TubeLamp2"},
    {Stg22GravityTubeData::Cover, "korvaleStg22TubeCover"},
    {Stg22GravityTubeData::CoverPiece1, "korvaleStg22CoverPiece1"},
    {Stg22GravityTubeData::CoverPiece2, "korvaleStg22CoverPiece2"},
    {Stg22GravityTubeData::Ring, "korvaleStg22TubeRing"},
    {Stg22GravityTubeData::TubeTexlist, "korvaleStg22TubeTexlist"},
    {Stg22GravityTubeData::SwitchSolid, "korvaleStg22SwitchSolid"},
    {Stg22GravityTubeData::HatchSolid, "korvaleStg22HatchSolid"},
    {Stg22GravityTubeData::MouthSolid, "korvaleStg22MouthSolid"},
};
}  // namespace

const char* Stg22GravityTubeDataName(Stg22GravityTubeData data) {
    for (const Stg22GravityTubeEntry& e : kStg22GravityTubeData)
        if (e.data == data) return e.name;
    return nullptr;
}
