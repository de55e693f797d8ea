// The stage list: one line per stage module, naming the record its folder
// defines (src/kernel/stage_module.h). It is installed in the kernel when the
// program starts.
#include "src/game_tables.h"
#include "src/kernel/stage_module.h"

#define KORVALE_STAGE_MODULES(STAGE) \
    STAGE(Stg00Module)               \
    STAGE(Stg03Module)               \
    STAGE(Stg04Module)               \
    STAGE(Stg05Module)               \
    STAGE(Stg06Module)               \
    STAGE(Stg07Module)               \
    STAGE(Stg08Module)               \
    STAGE(Stg09Module)               \
    STAGE(Stg10Module)               \
    STAGE(Stg11Module)               \
    STAGE(Stg12Module)               \
    STAGE(Stg13Module)               \
    STAGE(Stg14Module)               \
    STAGE(Stg15Module)               \
    STAGE(Stg16Module)               \
    STAGE(Stg17Module)               \
    STAGE(Stg18Module)               \
    STAGE(Stg19Module)               \
    STAGE(Stg20Module)               \
    STAGE(Stg21Module)               \
    STAGE(Stg22Module)               \
    STAGE(Stg23Module)               \
    STAGE(Stg24Module)               \
    STAGE(Stg25Module)               \
    STAGE(Stg26Module)               \
    STAGE(Stg27Module)               \
    STAGE(Stg28Module)               \
    STAGE(Stg29Module)               \
    STAGE(Stg30Module)               \
    STAGE(Stg31Module)               \
    STAGE(Stg32Module)               \
    STAGE(Stg33Module)               \
    STAGE(Stg34Module)               \
    STAGE(Stg35Module)               \
    STAGE(Stg36Module)               \
    STAGE(Stg37Module)               \
    STAGE(Stg38Module)               \
    STAGE(Stg39Module)               \
    STAGE(Stg40Module)               \
    STAGE(Stg41Module)               \
    STAGE(Stg42Module)               \
    STAGE(Stg43Module)               \
    STAGE(Stg44Module)               \
    STAGE(Stg45Module)               \
    STAGE(Stg46Module)               \
    STAGE(Stg50Module)               \
    STAGE(Stg47Module)               \
    STAGE(Stg48Module)               \
    STAGE(Stg49Module)               \
    STAGE(Stg51Module)               \
    STAGE(Stg52Module)               \
    STAGE(Stg53Module)               \
    STAGE(Stg54Module)               \
    STAGE(Stg55Module)               \
    STAGE(Stg56Module)               \
    STAGE(Stg57Module)               \
    STAGE(Stg58Module)               \
    STAGE(Stg59Module)

#define KORVALE_DECLARE_STAGE(record) extern const StageModule record;
KORVALE_STAGE_MODULES(KORVALE_DECLARE_STAGE)

namespace {

#define KORVALE_LIST_STAGE(record) &record,
const StageModule* const kStageList[] = {KORVALE_STAGE_MODULES(KORVALE_LIST_STAGE)};

}  // namespace

void InstallStageList() {
    StageList = kStageList;
    StageListCount = int(sizeof kStageList / sizeof kStageList[0]);
}
