// Stage 7's own objects: the load functions the stage module's object list
// names.
//
// Rows served (name -> load function, header):
//   "MITOOL"  -> MitoolLoad  (src/stg07/wheel.h)       the turning wheel
//   "MITRUCK" -> MitruckLoad (src/stg07/cart_torch.h)  the breakable cart
//   "MILUMP"  -> MilumpLoad  (src/stg07/cart_torch.h)  the wall torch
//   "MIKILN"  -> MikilnLoad  (src/stg07/kiln_board.h)  the kiln
//   "MIINFO"  -> MiinfoLoad  (src/stg07/kiln_board.h)  the information board
//   "CMDOOR"  -> CmdoorLoad  (src/stg07/kiln_board.h)  the door panel
//   "SIGN"    -> SignLoad    (src/stg07/kiln_board.h)  the sign
//
// Their stage data (models, collision objects, texture lists and the cart's
// pieces, under the names of src/stg07/objects_data.h) is what
// fixture::AddStage7OwnObjectData (tools/fixture/objects_stage7_data.h)
// writes into a data module; the torch's flame list (sixteen frames) comes
// with the sample tree's stage 7.
#pragma once
#include "src/kernel/task.h"

void MitoolLoad(Task* task);
void MitruckLoad(Task* task);
void MilumpLoad(Task* task);
void MikilnLoad(Task* task);
void MiinfoLoad(Task* task);
void CmdoorLoad(Task* task);
void SignLoad(Task* task);
