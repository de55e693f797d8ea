#include "src/stg33/stg33_data.h"

const char* Stg33DataName(Stg33Data data) {
    switch (data) {
        case Stg33Data::WarningTree: return "korvaleStg33WarningTree";
        case Stg33Data::WarningList: return "korvaleStg33WarningList";
    }
    return nullptr;
}
