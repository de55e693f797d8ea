// The karts' driving parameters: the standard rows of kinds 0-8 and the special
// rows of kinds 2-7, P0-P9 each (see KartParams).
#include "src/cart/kart.h"

const KartParams KartDefaultParamRows[kKartKinds] = {
    {0.07f, -0.07f, -0.05f, 10.0f, 0.4f, 1.0f, 1.05f, 7.0f, 1.8f, 15.0f},
    {0.07f, -0.08f, -0.06f, 12.0f, 0.2f, 1.0f, 1.05f, 7.0f, 1.8f, 15.0f},
    {0.06f, -0.05f, -0.02f, 14.0f, 0.25f, 1.5f, 1.05f, 7.0f, 1.0f, 16.0f},
    {0.07f, -0.07f, -0.03f, 13.0f, 0.3f, 1.0f, 1.05f, 7.0f, 1.8f, 16.0f},
    {0.12f, -0.08f, -0.04f, 12.0f, 0.2f, 1.0f, 1.05f, 7.0f, 1.5f, 15.5f},
    {0.055f, -0.08f, -0.05f, 13.5f, 0.4f, 1.0f, 1.05f, 7.0f, 1.8f, 16.0f},
    {0.06f, -0.05f, -0.02f, 14.0f, 0.25f, 1.5f, 1.05f, 7.0f, 1.0f, 16.0f},
    {0.12f, -0.08f, -0.04f, 12.0f, 0.2f, 1.0f, 1.05f, 7.0f, 1.5f, 15.5f},
    {0.07f, -0.07f, -0.03f, 12.0f, 0.3f, 1.0f, 1.05f, 7.0f, 1.5f, 15.0f},
};

const KartParams KartSpecialParamRows[6] = {
    {0.07f, -0.02f, -0.01f, 16.0f, 0.25f, 1.7f, 1.05f, 8.0f, 0.5f, 16.0f},
    {0.15f, -0.03f, -0.02f, 13.0f, 0.25f, 1.2f, 1.05f, 7.0f, 1.5f, 16.0f},
    {0.07f, -0.03f, -0.02f, 14.0f, 0.15f, 1.2f, 1.05f, 7.0f, 1.5f, 16.0f},
    {0.055f, -0.08f, -0.05f, 15.5f, 0.7f, 1.0f, 1.05f, 7.0f, 1.8f, 16.0f},
    {0.03f, -0.03f, -0.02f, 20.0f, 0.25f, 1.2f, 1.05f, 7.0f, 1.5f, 20.0f},
    {0.085f, -0.08f, -0.05f, 15.5f, 0.3f, 3.0f, 1.05f, 7.0f, 1.8f, 16.0f},
};

KartParams KartParamRows[kKartKinds] = {
    KartDefaultParamRows[0], KartDefaultParamRows[1], KartDefaultParamRows[2],
    KartDefaultParamRows[3], KartDefaultParamRows[4], KartDefaultParamRows[5],
    KartDefaultParamRows[6], KartDefaultParamRows[7], KartDefaultParamRows[8],
};
