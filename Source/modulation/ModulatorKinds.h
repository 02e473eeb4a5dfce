#pragma once

#include "modulation/kinds/EnvelopeFollowerKind.h"
#include "modulation/kinds/LfoKind.h"
#include "modulation/kinds/MsegKind.h"
#include "modulation/kinds/StepSequencerKind.h"

namespace Ovlo
{
/** Every kind the engine runs, in ModulatorKind order. A new kind is a file in kinds/ (its
    configuration fields, how its runner is built, carried over and read) plus its entry here and
    in ModulatorKind. */
using AllModulatorKinds =
    ModulatorKindList<LfoKind, EnvelopeFollowerKind, StepSequencerKind, MsegKind>;

} // namespace Ovlo
