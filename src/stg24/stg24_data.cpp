#include "src/stg24/stg24_data.h"

const char* Stg24DataName(Stg24Data data) {
    switch (data) {
        case Stg24Data::SkyPartA: return "korvaleStg24SkyA";
        case Stg24Data::SkyPartB: return "korvaleStg24SkyB";
    }
    return nullptr;
}
